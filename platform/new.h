// platform/new.h — the allocation form the module uses (new that answers null), with or without a C++ library.
//
// The Windows DLL is built without the C++ standard library (none exists in the host's ABI on the build
// machines): there the declarations below stand for <new>, and platform/msvc_runtime.cpp defines them.
#pragma once

#ifdef FLOTILLA_NO_CXX_LIBRARY
#include <stddef.h>

namespace std {
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std

void* operator new(size_t size, const std::nothrow_t&) noexcept;
void operator delete(void* block, const std::nothrow_t&) noexcept;
#else
#include <new>
#endif
