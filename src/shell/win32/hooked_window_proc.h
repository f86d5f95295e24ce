#pragma once

#include <windows.h>

namespace tevrin::win {

// The window procedure of a window that an object of T owns: the object is
// the creation parameter (CreateWindowExW's last argument), gets the window's
// handle in hwnd_ at WM_NCCREATE, and answers each message in
// handle(msg, wParam, lParam), run inside its exception hook (hook_). A
// message whose handler failed gets the default answer, but for a close,
// which would destroy the window, and a paint, which is validated so that it
// does not come back at once. T makes this a friend.
template <typename T>
LRESULT CALLBACK hookedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* owner =
            static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        owner->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    bool handled = false;
    self->hook_.run([&] {
        result = self->handle(msg, wParam, lParam);
        handled = true;
    });
    if (handled)
        return result;
    if (msg == WM_CLOSE)
        return 0;
    if (msg == WM_PAINT) {
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tevrin::win
