/*
 * Starts GDI+ and keeps the token only on success, so shutdown always matches a start.
 */
#include "ui/GdiPlus.h"

GdiPlusSession::GdiPlusSession() {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) token_ = token;
}

GdiPlusSession::~GdiPlusSession() {
    if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}
