// hostprog/module_loader.cpp — dlopen-based module loading: the SDK-style callback table and the callbacks by name.
#include "hostprog/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace hostprog {

// Entry i names the export that fills slot i of the table a module returns from __opcGetInterface,
// so this order must match that table.
const char* const kCallbackNames[kCallbackCount] = {
    "opcOpenRenderViewport", "opcCloseRenderViewport", "opcTimestep", "opcFocusChanged", "opcTimeAccChanged"};

namespace {

// Displays the host may have opened; closing one that is not open does nothing.
constexpr int kMaxDisplays = 16;

typedef void* (*GetInterfaceFn)();
typedef void (*InitFn)(HINSTANCE);

// dlerror is cleared before the lookup so that any error text read afterwards belongs to this
// dlsym. A missing export gives null, which callers treat as not offered.
void* Symbol(void* handle, const char* name) {
    dlerror();
    return dlsym(handle, name);
}

}  // namespace

ModuleLoader::~ModuleLoader() { Unload(); }

bool ModuleLoader::Load(const std::string& path, std::string& error) {
    if (handle_) {
        error = "a module is already loaded";
        return false;
    }
    // A bare file name would send dlopen searching the library path; the host loads by path.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the module's undefined symbols at once, so unresolved references fail here
    // rather than mid-run. RTLD_LOCAL keeps its symbols out of later loads' resolution.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return false;
    }
    auto init = reinterpret_cast<InitFn>(Symbol(handle, "opcDLLInit"));
    auto getInterface = reinterpret_cast<GetInterfaceFn>(Symbol(handle, "__opcGetInterface"));
    if (!init && !getInterface) {
        dlclose(handle);
        error = "not a plug-in module: exports neither opcDLLInit nor __opcGetInterface";
        return false;
    }
    if (getInterface) {
        // The SDK glue: each optional callback the module exports goes into the table it hands out.
        void** table = static_cast<void**>(getInterface());
        // Each slot gets the export's address or null, so a slot whose callback the module does
        // not export is cleared too.
        if (table)
            for (int i = 0; i < kCallbackCount; ++i) table[i] = Symbol(handle, kCallbackNames[i]);
    }
    sim::Callbacks& cb = callbacks_;
    // Reset first so that every callback the module does not export is null, not left over from a
    // previously loaded module.
    cb = sim::Callbacks{};
    cb.preStep = reinterpret_cast<sim::TimestepFn>(Symbol(handle, "opcPreStep"));
    cb.postStep = reinterpret_cast<sim::TimestepFn>(Symbol(handle, "opcPostStep"));
    cb.pause = reinterpret_cast<decltype(cb.pause)>(Symbol(handle, "opcPause"));
    cb.focusChanged = reinterpret_cast<decltype(cb.focusChanged)>(Symbol(handle, "opcFocusChanged"));
    cb.timeAccChanged = reinterpret_cast<decltype(cb.timeAccChanged)>(Symbol(handle, "opcTimeAccChanged"));
    cb.deleteVessel = reinterpret_cast<decltype(cb.deleteVessel)>(Symbol(handle, "opcDeleteVessel"));
    cb.openViewport = reinterpret_cast<decltype(cb.openViewport)>(Symbol(handle, "opcOpenRenderViewport"));
    cb.closeViewport = reinterpret_cast<decltype(cb.closeViewport)>(Symbol(handle, "opcCloseRenderViewport"));
    handle_ = handle;
    path_ = path;
    exit_ = reinterpret_cast<InitFn>(Symbol(handle, "opcDLLExit"));
    sim::SetCallbacks(callbacks_);
    // opcDLLInit runs only after the host holds the callbacks and handle_ and exit_ are set, so a
    // later Unload reaches this module's opcDLLExit.
    if (init) init(handle_);
    return true;
}

void ModuleLoader::Unload() {
    if (!handle_) return;
    for (int d = 0; d < kMaxDisplays; ++d) sim::CloseDisplay(d);
    if (exit_) exit_(handle_);
    sim::SetCallbacks(sim::Callbacks{});
    dlclose(handle_);
    handle_ = nullptr;
    callbacks_ = sim::Callbacks{};
    exit_ = nullptr;
}

std::string DefaultModulePath() {
    char buf[PATH_MAX];
    // readlink does not terminate its result, hence the spare byte. "/a/b/flotilla-host" gives
    // "/a/b/libflotilla.so", and a failed lookup returns the bare name, which Load turns into
    // ./libflotilla.so.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "libflotilla.so";
    buf[n] = '\0';
    std::string exe(buf);
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/libflotilla.so";
}

}  // namespace hostprog
