#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane::bridge {

// What becomes of a navigation that the page (a link, a script, a redirect) starts.
enum class NavigationVerdict {
    load,      // stays in the program's window
    hand_over, // refused here; the address goes to the desktop's default program
    drop,      // refused here, and nothing else happens
};

struct NavigationDecision {
    NavigationVerdict verdict;
    std::string address; // for hand_over: the address to hand over (a mail address without attachments)
};

// The window shows the program's own documents and nothing else: they load; web, mail and
// telephone addresses are refused and handed to the desktop (the URL opener's checks); any
// other address is refused. The documents a frame of the page may show without a request
// (about:, data:, the page's own blobs) load as well: WebKit's policy does not say which frame
// a navigation is for, and a top-level document of that kind shows nothing foreign.
// `origin` is the program's own ("tarnwell://localhost"). Any thread.
NavigationDecision decide_navigation(std::string_view url, std::string_view origin);

// A new window that the page asks for (window.open, a link with a target): the program
// opens none, so it is never `load`.
NavigationDecision decide_new_window(std::string_view url);

// What every backend does with such a request: decides it, hands the address to `hand_over`
// when it goes to the desktop, and logs what became of it. Main loop.
void open_new_window_outside(std::string_view url, const std::function<void(const std::string&)>& hand_over);

} // namespace orvane::bridge
