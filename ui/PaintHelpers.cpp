#include "ui/PaintHelpers.h"

BufferedWindowPaint::BufferedWindowPaint(HWND window) : window_(window) {
    HDC dc = ::BeginPaint(window_, &paint_);
    ::GetClientRect(window_, &client_);
    buffer_.emplace(dc, paint_.rcPaint);
}

BufferedWindowPaint::~BufferedWindowPaint() {
    buffer_.reset();  // copied to the window before painting ends
    ::EndPaint(window_, &paint_);
}
