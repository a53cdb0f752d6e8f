// tests/hardening/inspircd_test.cpp — placeholder until the InspIRCd cases land.
