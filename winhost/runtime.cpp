// winhost/runtime.cpp — the little a C++ program needs beyond the C runtime DLLs: the entry point (with the
// arguments from the C runtime), operator new and delete, and type_info's virtual table for RTTI.
//
// Built without the static part of the Visual C++ runtime, as the module is; nothing here may need
// dynamic initialisation, since no start-up code runs static constructors.
#include <corecrt_startup.h>
#include <stdlib.h>

#include "winhost/host.h"

int HostMain(int argc, char** argv);  // main.cpp

extern "C" int HostEntry() {
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    exit(HostMain(*__p___argc(), *__p___argv()));
}

// Compilers in this ABI mark every object that uses floating point with a reference to this symbol.
extern "C" int _fltused = 0;

void* operator new(size_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) abort();  // the test host has no way on without memory
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

// Every class's RTTI type descriptor points at type_info's virtual table. Nothing ever destroys one of
// those descriptors, so the table's one entry (the deleting destructor) is never called.
namespace {
void TypeInfoNeverDestroyed() {}
}  // namespace
extern "C" const void* const winhost_type_info_vftable[1] = {reinterpret_cast<const void*>(&TypeInfoNeverDestroyed)};
#ifdef _M_IX86
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_winhost_type_info_vftable")
#else
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=winhost_type_info_vftable")
#endif
