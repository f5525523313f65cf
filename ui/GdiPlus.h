#pragma once

// GDI+ for the program's own drawing: its headers, made to compile with
// NOMINMAX and WIN32_LEAN_AND_MEAN, and the session that keeps it running.

// clang-format off
#include <windows.h>
#include <objidl.h>  // IStream, which WIN32_LEAN_AND_MEAN leaves out and the GDI+ headers need
// clang-format on

#include <algorithm>

// Some SDKs' GDI+ headers call min and max unqualified; NOMINMAX removes the
// macros they expect, so the standard functions stand in.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <gdiplus.h>

// One GDI+ session: started by the constructor, shut down by the destructor.
// The program holds one for its whole life, before any window paints. When
// GDI+ cannot start, Started() is false and every GDI+ drawing call fails
// (the artwork is then simply left out).
class GdiPlusSession {
public:
    GdiPlusSession();
    ~GdiPlusSession();
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

    bool Started() const { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};
