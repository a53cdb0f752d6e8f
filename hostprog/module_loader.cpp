// hostprog/module_loader.cpp — dlopen-based module loading with the SDK-style five-entry callback table.
#include "hostprog/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace hostprog {

const char* const kCallbackNames[kCallbackCount] = {
    "opcOpenRenderViewport", "opcCloseRenderViewport", "opcTimestep", "opcFocusChanged", "opcTimeAccChanged"};

namespace {

constexpr int kTimestepEntry = 2;
// Displays the host may have opened; closing one that is not open does nothing.
constexpr int kMaxDisplays = 16;

typedef void* (*GetInterfaceFn)();
typedef void (*InitFn)(HINSTANCE);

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
    sim::TimestepFn timestep = nullptr;
    if (getInterface) {
        // The SDK glue: each optional callback the module exports goes into the table it hands out.
        void** table = static_cast<void**>(getInterface());
        if (table) {
            for (int i = 0; i < kCallbackCount; ++i) table[i] = Symbol(handle, kCallbackNames[i]);
            timestep = reinterpret_cast<sim::TimestepFn>(table[kTimestepEntry]);
        }
    } else {
        timestep = reinterpret_cast<sim::TimestepFn>(Symbol(handle, "opcTimestep"));
    }
    // Current hosts call opcPreStep each frame, and opcTimestep only from a module without it.
    if (auto preStep = reinterpret_cast<sim::TimestepFn>(Symbol(handle, "opcPreStep"))) timestep = preStep;
    handle_ = handle;
    timestep_ = timestep;
    exit_ = reinterpret_cast<InitFn>(Symbol(handle, "opcDLLExit"));
    if (init) init(handle_);
    return true;
}

void ModuleLoader::Unload() {
    if (!handle_) return;
    if (exit_) exit_(handle_);
    for (int d = 0; d < kMaxDisplays; ++d) sim::CloseDisplay(d);
    sim::SetTimestep(nullptr);
    dlclose(handle_);
    handle_ = nullptr;
    timestep_ = nullptr;
    exit_ = nullptr;
}

std::string DefaultModulePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "libflotilla.so";
    buf[n] = '\0';
    std::string exe(buf);
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/libflotilla.so";
}

}  // namespace hostprog
