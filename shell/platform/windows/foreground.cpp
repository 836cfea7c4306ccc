#include "platform/windows/foreground.hpp"

namespace orvane::windows {

namespace {

void press_and_release_left_alt()
{
    INPUT keys[2]{};
    for (auto& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_LMENU;
        key.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

} // namespace

bool bring_to_foreground(HWND window)
{
    if (!IsWindow(window) || !IsWindowVisible(window) || IsIconic(window))
        return false;
    if (GetForegroundWindow() == window)
        return true;
    if (SetForegroundWindow(window))
        return true;
    press_and_release_left_alt();
    return SetForegroundWindow(window) != FALSE;
}

} // namespace orvane::windows
