// hostprog/module_loader.h — loads a plug-in module, fills its callback table and calls its entry points.
#pragma once

#include <string>

#include "sim/sim.h"

namespace hostprog {

// The optional callbacks a module offers through __opcGetInterface, in the table's order.
constexpr int kCallbackCount = 5;
extern const char* const kCallbackNames[kCallbackCount];

class ModuleLoader {
public:
    ModuleLoader() = default;
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Maps the module, fills its callback table the way the host SDK's glue does and calls opcDLLInit.
    // False with a message when the file cannot be mapped or exports none of the entry points.
    bool Load(const std::string& path, std::string& error);
    bool Loaded() const { return handle_ != nullptr; }
    // The module's per-frame entry point from its callback table, or null.
    sim::TimestepFn Timestep() const { return timestep_; }

    // Shuts the module down. Order: opcDLLExit (the mode is unregistered), then every display is
    // closed while the module's code is still mapped (page objects are the module's classes and their
    // destructors are its code), then the frame callback is cleared, and only then is the file unmapped.
    // Nothing of the module can run after that.
    void Unload();

private:
    void* handle_ = nullptr;
    sim::TimestepFn timestep_ = nullptr;
    void (*exit_)(HINSTANCE) = nullptr;
};

// The default module path: libflotilla.so in the directory of the running program.
std::string DefaultModulePath();

}  // namespace hostprog
