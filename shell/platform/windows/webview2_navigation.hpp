#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

namespace orvane::windows {

// Keeps the window the program's, by bridge/navigation_rule.hpp and bridge/frame_rule.hpp:
// a navigation away from the program's documents (a link, location.href, a redirect) is
// cancelled before any request leaves, and a web, mail or telephone address goes to the
// desktop's default program instead; a frame may show no document of another origin; the
// page opens no window and downloads nothing. Main thread only; the view must outlive it.
class WebView2Navigation {
public:
    using HandOver = std::function<void(const std::string& address)>;

    WebView2Navigation(ICoreWebView2* view, std::string origin, HandOver hand_over);
    WebView2Navigation(const WebView2Navigation&) = delete;
    WebView2Navigation& operator=(const WebView2Navigation&) = delete;
    ~WebView2Navigation();

private:
    void decide_navigation(ICoreWebView2NavigationStartingEventArgs* args);
    void decide_frame(ICoreWebView2NavigationStartingEventArgs* args);
    void decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);

    ICoreWebView2* view_;
    std::string origin_;
    HandOver hand_over_;
    EventRegistrationToken navigation_token_{};
    EventRegistrationToken frame_token_{};
    EventRegistrationToken window_token_{};
    EventRegistrationToken download_token_{};
    bool downloads_watched_ = false;
};

} // namespace orvane::windows
