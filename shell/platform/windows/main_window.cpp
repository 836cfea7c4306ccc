#include "platform/windows/main_window.hpp"

#include <shellapi.h>

#include "core/fatal.hpp"
#include "core/log.hpp"
#include "platform/windows/foreground.hpp"
#include "platform/windows/program_resources.h"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

namespace {

constexpr const wchar_t* window_class = L"TarnwellOrvaneWindow";

DWORD style_for(const WindowConfig& config)
{
    DWORD style = config.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!config.resizable)
        style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

// The outer size of a window of `style` whose client area is width × height logical pixels.
SIZE outer_size(int width, int height, DWORD style, UINT dpi)
{
    RECT area{0, 0, MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
              MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
    AdjustWindowRectExForDpi(&area, style, FALSE, 0, dpi);
    return SIZE{area.right - area.left, area.bottom - area.top};
}

void register_class(HINSTANCE instance, WNDPROC window_procedure)
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = window_procedure;
    description.hInstance = instance;
    description.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ORVANE_PROGRAM_ICON));
    description.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ORVANE_PROGRAM_ICON), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    description.lpszClassName = window_class;
    if (!RegisterClassExW(&description))
        fatal("error while running tarnwell orvane application: the window class cannot be registered");
    registered = true;
}

} // namespace

MainWindow::MainWindow(const WindowConfig& config, MainWindowEvents events)
    : label_(config.label), width_(config.width), height_(config.height), events_(std::move(events))
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    register_class(instance, &MainWindow::window_procedure);
    const DWORD style = style_for(config);
    // The system places the window; its size is known only for the system's scale until the
    // window is on its monitor, and fitted then.
    const SIZE size = outer_size(width_, height_, style, GetDpiForSystem());
    const std::wstring title = to_wide(config.title);
    window_ = CreateWindowExW(0, window_class, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy,
                              nullptr, nullptr, instance, this);
    if (!window_)
        fatal("error while running tarnwell orvane application: the window cannot be created");
    if (const UINT dpi = GetDpiForWindow(window_); dpi != GetDpiForSystem())
        fit_to(dpi);
    // The shell takes files dropped on the window, so that the view never opens one.
    if (config.file_drop_handled_by_shell)
        DragAcceptFiles(window_, TRUE);
    if (config.maximized)
        ShowWindow(window_, SW_MAXIMIZE);
}

MainWindow::~MainWindow()
{
    if (window_) {
        HWND window = window_;
        events_ = {};
        DestroyWindow(window);
    }
}

RECT MainWindow::client_area() const
{
    RECT area{};
    if (window_)
        GetClientRect(window_, &area);
    return area;
}

void MainWindow::show()
{
    if (!window_)
        return;
    ShowWindow(window_, SW_SHOWDEFAULT);
    UpdateWindow(window_);
}

void MainWindow::focus_if_shown()
{
    if (window_)
        bring_to_foreground(window_);
}

void MainWindow::close()
{
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::fit_to(UINT dpi)
{
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const SIZE size = outer_size(width_, height_, style, dpi);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        if (events_.resized)
            events_.resized(client_area());
        return 0;
    case WM_MOVE:
        if (events_.moved)
            events_.moved();
        return 0;
    case WM_ACTIVATE:
        if (events_.activated)
            events_.activated(LOWORD(wparam) != WA_INACTIVE);
        break;
    case WM_SETFOCUS:
        if (events_.focused)
            events_.focused();
        return 0;
    case WM_DPICHANGED: {
        // The system suggests the same logical size on the new monitor.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DROPFILES: {
        // The user interface has no use for dropped files yet.
        auto drop = reinterpret_cast<HDROP>(wparam);
        log::info("{} file(s) dropped on the window", DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
        DragFinish(drop);
        return 0;
    }
    case WM_DESTROY: {
        HWND window = window_;
        window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (auto destroyed = std::move(events_.destroyed))
            destroyed();
        events_ = {};
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

} // namespace orvane::windows
