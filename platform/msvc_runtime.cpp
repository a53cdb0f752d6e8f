// platform/msvc_runtime.cpp — the pieces of the C++ runtime an MSVC-ABI DLL takes from the static runtime library, for flotilla.dll, which links none.
//
// Only the Windows build with clang-cl (scripts/windows.sh) compiles this file: it links the DLL against
// the C runtime's DLLs (ucrtbase, vcruntime140) and nothing else, so operator new and delete, std::nothrow,
// type_info's virtual table (RTTI data refers to it: the host applies dynamic_cast to the page), _fltused
// and the DLL entry point come from here.
#if defined(_WIN32) && defined(FLOTILLA_NO_CXX_LIBRARY)

#ifdef _CPPRTTI
// With RTTI, type_info's own type descriptor would refer to the table defined below under a second name.
#error "compile this file with /GR-"
#endif

#include <stdlib.h>
#include <windows.h>

#include "platform/new.h"

const std::nothrow_t std::nothrow{};

// The module allocates with the nothrow form only. The plain forms cannot throw here (there is no
// bad_alloc to throw), so they too answer null when memory runs out.
void* operator new(size_t size) { return malloc(size ? size : 1); }
void* operator new[](size_t size) { return malloc(size ? size : 1); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

// type_info as far as its virtual table goes: the type descriptors the compiler writes for RTTI point at
// ??_7type_info@@6B@. The constructor, defined here, stores that table's address, so the table is emitted.
class type_info {
public:
    type_info();
    virtual ~type_info();
};
type_info::type_info() {}
type_info::~type_info() {}

extern "C" {
// Tells the linker the program uses floating point; the runtime library normally defines it.
int _fltused = 0;
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved);  // core/glue.cpp

namespace {

// Dynamic initialisers, which the compiler lists between these two sections as the runtime's start-up
// code expects (the module has none today; should one appear it runs all the same).
typedef void(__cdecl* Initialiser)();
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) const Initialiser firstInitialiser = nullptr;
__declspec(allocate(".CRT$XCZ")) const Initialiser lastInitialiser = nullptr;

void RunInitialisers() {
    for (const Initialiser* i = &firstInitialiser + 1; i < &lastInitialiser; ++i)
        if (*i) (*i)();  // the linker may pad the section with zeros
}

}  // namespace

// The DLL's entry point (the name the linker looks for in a DLL): the C runtime's DLLs initialise
// themselves, so only the module's own initialisers run before DllMain starts the module.
extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        RunInitialisers();
    }
    return DllMain(hModule, reason, reserved);
}

#endif
