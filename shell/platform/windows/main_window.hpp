#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/shell_config.hpp"

namespace orvane::windows {

// What the window tells its owner. Each runs on the main thread, from the window's messages.
struct MainWindowEvents {
    std::function<void(RECT client)> resized;    // the client area, in physical pixels
    std::function<void()> moved;                 // the window moved on the screen
    std::function<void(bool active)> activated;  // became, or stopped being, the active window
    std::function<void()> focused;               // took the keyboard focus (hand it on)
    std::function<void()> destroyed;             // the window is gone (closed by the user or the program)
};

// The window `main`: a top-level window with the system's frame and title bar whose client
// area the web view fills. Its size is given in logical pixels and follows the monitor's
// scale (per-monitor DPI awareness, from the program's manifest). Main thread only.
class MainWindow {
public:
    MainWindow(const WindowConfig& config, MainWindowEvents events);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    HWND handle() const { return window_; }
    const std::string& label() const { return label_; }
    bool alive() const { return window_ != nullptr; }
    RECT client_area() const;

    // Shows the window as the program's start asks (normally shown and active).
    void show();
    // Takes the foreground only when the window is visible and not minimized.
    void focus_if_shown();
    // Ends the window as a click on its close button does.
    void close();

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void fit_to(UINT dpi);

    std::string label_;
    int width_;  // logical pixels
    int height_;
    MainWindowEvents events_;
    HWND window_ = nullptr;
};

} // namespace orvane::windows
