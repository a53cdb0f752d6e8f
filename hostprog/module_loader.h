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

    // Maps the module, fills its callback table the way the host SDK's glue does, hands its callbacks to
    // the host (sim::SetCallbacks) and calls opcDLLInit. False with a message when the file cannot be
    // mapped or exports none of the entry points.
    bool Load(const std::string& path, std::string& error);
    bool Loaded() const { return handle_ != nullptr; }
    // The callbacks the module exports, each looked up by its exact name (null when not exported), and
    // handed to the host by Load. Current hosts never call opcTimestep.
    const sim::Callbacks& Callbacks() const { return callbacks_; }
    const std::string& Path() const { return path_; }

    // Shuts the module down. Order: every display is closed while the module's code is still mapped
    // (page objects are the module's classes and their destructors are its code), then opcDLLExit (the
    // mode is unregistered), then the host forgets the callbacks, and only then is the file unmapped.
    // Nothing of the module can run after that.
    void Unload();

private:
    void* handle_ = nullptr;
    sim::Callbacks callbacks_{};
    std::string path_;
    void (*exit_)(HINSTANCE) = nullptr;
};

// The default module path: libflotilla.so in the directory of the running program.
std::string DefaultModulePath();

}  // namespace hostprog
