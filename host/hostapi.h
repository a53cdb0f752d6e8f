// host/hostapi.h — the host simulator's plug-in interface as the module sees it: records, the MFD base class and every host call.
//
// The host implements everything declared here (the simulated host in sim/ on Linux); the module only
// calls it. On Linux the module is linked with these symbols left undefined and the dynamic loader binds
// them to the host when the host loads the module, the way a Windows plug-in binds to its host's exports.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/gdi.h"

#ifdef _WIN32
#include <windows.h>
#define DLLCLBK extern "C" __declspec(dllexport)
#else
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef void* HINSTANCE;
typedef void* HWND;
typedef int BOOL;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
#define DLLCLBK extern "C" __attribute__((visibility("default")))
#endif

// The host's own calls; on Windows they are imported from the host executable.
#if defined(_WIN32) && !defined(FLOTILLA_HOST_BUILD)
#define OAPIFUNC __declspec(dllimport)
#elif defined(_WIN32)
#define OAPIFUNC __declspec(dllexport)
#else
#define OAPIFUNC __attribute__((visibility("default")))
#endif

typedef void* OBJHANDLE;   // opaque handle of a vessel or a celestial body; null means none
typedef void* DOCKHANDLE;  // opaque handle of one docking port
typedef void* FILEHANDLE;  // scenario file handle of the MFD status calls (unused by the module)

// Result of an MFD message procedure: wide enough to carry a display object's address on 64-bit hosts.
typedef intptr_t OAPI_MSGTYPE;

struct VECTOR3 {
    double x, y, z;
};

// The host's vessel state record, copied by value (496 bytes on 32-bit hosts, where handles are 4 bytes).
struct VESSELSTATUS {
    VECTOR3 position;         // m, relative to referenceBody
    VECTOR3 velocity;         // m/s, relative to referenceBody
    VECTOR3 angularVelocity;  // rad/s
    VECTOR3 orientation;      // angles, rad
    double fuelLevel;
    double mainEngineLevel;
    double hoverEngineLevel;
    OBJHANDLE referenceBody;
    OBJHANDLE landingBase;
    int32_t landingPort;
    int32_t flightStatus;
    VECTOR3 auxVectors[10];
    double auxValues[10];
    DWORD auxFlags[10];
};
// The host's offsets: the two handles are the only members whose size follows the architecture.
static_assert(offsetof(VESSELSTATUS, fuelLevel) == 96, "VESSELSTATUS layout");
static_assert(offsetof(VESSELSTATUS, referenceBody) == 120, "VESSELSTATUS layout");
static_assert(offsetof(VESSELSTATUS, landingPort) == 120 + 2 * sizeof(OBJHANDLE), "VESSELSTATUS layout");
static_assert(offsetof(VESSELSTATUS, auxVectors) == 128 + 2 * sizeof(OBJHANDLE), "VESSELSTATUS layout");
static_assert(offsetof(VESSELSTATUS, auxValues) == 368 + 2 * sizeof(OBJHANDLE), "VESSELSTATUS layout");
static_assert(offsetof(VESSELSTATUS, auxFlags) == 448 + 2 * sizeof(OBJHANDLE), "VESSELSTATUS layout");
static_assert(sizeof(VESSELSTATUS) == (sizeof(void*) == 4 ? 496 : 504), "VESSELSTATUS layout");

// Thruster groups by the host's numbering.
enum THGROUP_TYPE {
    THGROUP_MAIN = 0,
    THGROUP_RETRO = 1,
    THGROUP_HOVER = 2,
    THGROUP_ATT_PITCHUP = 3,
    THGROUP_ATT_PITCHDOWN = 4,
    THGROUP_ATT_YAWLEFT = 5,
    THGROUP_ATT_YAWRIGHT = 6,
    THGROUP_ATT_BANKLEFT = 7,
    THGROUP_ATT_BANKRIGHT = 8,
    THGROUP_ATT_RIGHT = 9,
    THGROUP_ATT_LEFT = 10,
    THGROUP_ATT_UP = 11,
    THGROUP_ATT_DOWN = 12,
    THGROUP_ATT_FORWARD = 13,
    THGROUP_ATT_BACK = 14,
    THGROUP_COUNT = 15
};

// Message codes the host sends to a mode's message procedure. A display opening in the mode first gets
// OPENEDEX (wparam points to the host's extended opening record); a mode that answers null then gets
// OPENED (wparam: width in the low word, height in the high word; lparam: the display's VESSEL*).
constexpr UINT OAPI_MSG_MFD_OPENED = 1;
constexpr UINT OAPI_MSG_MFD_CLOSED = 2;
constexpr UINT OAPI_MSG_MFD_UPDATE = 3;
constexpr UINT OAPI_MSG_MFD_OPENEDEX = 4;

// Registration record of an MFD mode.
struct MFDMODESPEC {
    const char* name;  // mode name shown in the host's mode list
    DWORD key;         // selection key code
    OAPI_MSGTYPE (*msgproc)(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam);  // wparam: packed size, lparam: VESSEL*
};

// Registration record of the current kind. The host's extended opening record points back to it, so the mode
// can tell its own openings by context.
struct MFDMODESPECEX {
    char* name;        // mode name shown in the host's mode list
    DWORD key;         // selection key code
    void* context;     // the mode's own pointer, or null
    OAPI_MSGTYPE (*msgproc)(UINT msg, UINT mfd, WPARAM wparam, LPARAM lparam);
};

// What oapiGetObjectType answers.
constexpr int OBJTP_INVALID = 0;   // no object
constexpr int OBJTP_CBODY = 2;     // a celestial body
constexpr int OBJTP_STAR = 3;
constexpr int OBJTP_PLANET = 4;    // planets and moons
constexpr int OBJTP_VESSEL = 10;
constexpr int OBJTP_SURFBASE = 20;

struct MFDBUTTONMENU;

// The host's interface object of one vessel. Methods are implemented by the host.
// The return and argument types are the host's own: they are part of the names the module imports.
class OAPIFUNC VESSEL {
public:
    explicit VESSEL(OBJHANDLE hVessel);
#if !defined(_WIN32) || defined(FLOTILLA_HOST_BUILD)
    // The host has it, but the name it exports it under is not known for certain, so the module never
    // calls it (a DLL with one unresolved import does not load): it finds a handle through the vessel
    // list. Declared for the host's own code only.
    OBJHANDLE GetHandle() const;                               // this vessel's handle
#endif
    char* GetName() const;                                     // vessel name
    char* GetClassNameA() const;                               // vessel class name
    void GetStatus(VESSELSTATUS& status) const;                // copy of the current state
    void DefSetState(const VESSELSTATUS* status) const;        // place the vessel in this state
    bool GroundContact() const;                                // resting on the ground
    double GetThrusterGroupLevel(THGROUP_TYPE group) const;    // 0.0 to 1.0
    UINT DockCount() const;                                    // number of docking ports
    UINT DockingStatus(UINT port) const;                       // non-zero while a vessel is docked at port
    DOCKHANDLE GetDockHandle(UINT port) const;                 // handle of port, null when out of range
    OBJHANDLE GetDockStatus(DOCKHANDLE dock) const;            // vessel docked at that port, or null
    bool Undock(UINT port, const OBJHANDLE exclude = 0) const; // release what is docked at port

protected:
    OBJHANDLE hVessel;
};

// Base class of the host's multi-function display pages. Virtual operations in the host's order; the
// host provides the bodies of all but Update. The data members are the host's: it writes cw, ch and its
// own display pointer after the page is made, so a page's own members must come after them.
class OAPIFUNC MFD {
public:
    MFD(DWORD w, DWORD h, VESSEL* vessel);
    virtual ~MFD();
    virtual void Update(HDC hDC) = 0;                             // draw the page
    virtual bool ConsumeKeyBuffered(DWORD key);                   // host default: not consumed
    virtual bool ConsumeKeyImmediate(char* kstate);
    virtual bool ConsumeButton(int bt, int event);
    virtual char* ButtonLabel(int bt);
    virtual int ButtonMenu(const MFDBUTTONMENU** menu) const;
    virtual void WriteStatus(FILEHANDLE scn) const;
    virtual void ReadStatus(FILEHANDLE scn);
    virtual void StoreStatus() const;
    virtual void RecallStatus();

    void Title(HDC hDC, const char* title) const;                 // draw the title line
    HFONT SelectDefaultFont(HDC hDC, DWORD i) const;              // select one of the host's display fonts

protected:
    DWORD W, H;    // display size in pixels
    DWORD cw, ch;  // character width and height of the default font, written by the host
    VESSEL* pV;    // the display's vessel

private:
    friend struct MFDHostAccess;  // the host's display code, which fills in the members above
    void* hostDisplay;            // the host's own display object
};
static_assert(sizeof(MFD) == (sizeof(void*) == 4 ? 28 : 40), "MFD layout: a page's members follow the host's");

// ---- Host calls -----------------------------------------------------------------------------------------
OAPIFUNC double oapiGetSysTime();                                         // seconds since the session began (0 again each session)
OAPIFUNC int oapiRegisterMFDMode(MFDMODESPEC& modeSpec);                  // old record: the host logs it as obsolete
OAPIFUNC int oapiRegisterMFDMode(MFDMODESPECEX& modeSpec);                // returns the mode identifier
OAPIFUNC bool oapiUnregisterMFDMode(int mode);                            // removes a registered mode
OAPIFUNC VESSEL* oapiGetFocusInterface();                                 // vessel with the input focus
OAPIFUNC DWORD oapiGetVesselCount();                                      // number of vessels
OAPIFUNC OBJHANDLE oapiGetVesselByIndex(int index);                       // vessel 0 .. count-1, else null
OAPIFUNC OBJHANDLE oapiGetVesselByName(char* name);                       // exact name, else null
OAPIFUNC VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel);               // interface of a vessel, else null
OAPIFUNC bool oapiIsVessel(OBJHANDLE hVessel);                            // the handle names a vessel that still exists
OAPIFUNC OBJHANDLE oapiGetObjectByName(char* name);                       // body or vessel by name (any case), else null
OAPIFUNC int oapiGetObjectType(OBJHANDLE hObj);                           // OBJTP_*: body, star, planet, vessel, or 0
OAPIFUNC double oapiGetMass(OBJHANDLE hObj);                              // kg, of a body or a vessel
OAPIFUNC void oapiGetObjectName(OBJHANDLE hObj, char* name, int n);       // name cut to n-1 characters
OAPIFUNC OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status);
OAPIFUNC bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = 0);

// The host takes the names above as char* but does not write to them: these let callers pass constant
// names without a cast at every call. They are the module's own, not host calls.
inline OBJHANDLE oapiGetVesselByName(const char* name) { return oapiGetVesselByName(const_cast<char*>(name)); }
inline OBJHANDLE oapiGetObjectByName(const char* name) { return oapiGetObjectByName(const_cast<char*>(name)); }
