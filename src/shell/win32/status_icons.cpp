#include "shell/win32/status_icons.h"

namespace tevrin::win {

HICON loadStatusIcon(HINSTANCE instance, int index, int size)
{
    if (index < 0 || index >= StatusIconCount)
        return nullptr;
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(StatusIconResource + index),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

int trayIconSize()
{
    // A program aware of the display's scale is told the scaled size: 20 at
    // 125 per cent, 24 at 150, 32 at 200.
    const int size = GetSystemMetrics(SM_CXSMICON);
    return size > 0 ? size : 16;
}

} // namespace tevrin::win
