#pragma once

#include <windows.h>

#include "common/UniqueResource.h"

// A kernel handle (file, process, thread, event). Both null and
// INVALID_HANDLE_VALUE mean "no handle": the functions that open one
// return either on failure.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Null() noexcept { return nullptr; }
    static bool Valid(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

// Owns a kernel handle and closes it once.
using UniqueHandle = UniqueResource<KernelHandleTraits>;

// A view of a file mapping (MapViewOfFile), unmapped once.
struct MappedViewTraits : NullIsEmpty<void*, nullptr> {
    static void Close(void* view) noexcept { ::UnmapViewOfFile(view); }
};
using UniqueMappedView = UniqueResource<MappedViewTraits>;
