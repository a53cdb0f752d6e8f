// telemetry/bodies.cpp — looking up the reference body a state message names, refusing what is no body.
#include "telemetry/bodies.h"

namespace flotilla {

OBJHANDLE CelestialBodyNamed(const char* name) {
    if (!name) return nullptr;
    OBJHANDLE h = oapiGetObjectByName(name);
    if (!h) return nullptr;
    int type = oapiGetObjectType(h);
    return (type == OBJTP_CBODY || type == OBJTP_STAR || type == OBJTP_PLANET) ? h : nullptr;
}

}  // namespace flotilla
