// host/mfd_defaults.cpp — the host's part of the MFD base class: its constructor and destructor, and the
// default bodies of what a page does not handle. Built into every host we have (the simulated host and the
// Windows test host), never into the module, which imports them from the host.
#include "host/hostapi.h"

MFD::MFD(DWORD w, DWORD h, VESSEL* vessel) : W(w), H(h), cw(0), ch(0), pV(vessel), hostDisplay(nullptr) {}
MFD::~MFD() {}

bool MFD::ConsumeKeyBuffered(DWORD) { return false; }
bool MFD::ConsumeKeyImmediate(char*) { return false; }
bool MFD::ConsumeButton(int, int) { return false; }
char* MFD::ButtonLabel(int) { return nullptr; }
int MFD::ButtonMenu(const MFDBUTTONMENU**) const { return 0; }
void MFD::WriteStatus(FILEHANDLE) const {}
void MFD::ReadStatus(FILEHANDLE) {}
void MFD::StoreStatus() const {}
void MFD::RecallStatus() {}
