#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/call_message.hpp"
#include "bridge/document_gate.hpp"
#include "bridge/event_bus.hpp"
#include "builtin/events_service.hpp"
#include "builtin/resources_service.hpp"
#include "host/service.hpp"
#include "fuzz/headless_page.hpp"
#include "fuzz/queued_timers.hpp"
#include "http/http_client_service.hpp"
#include "instance/deep_link_service.hpp"
#include "secret/protection_service.hpp"
#include "store/settings_store_service.hpp"
#include "system/app_info_service.hpp"
#include "system/os_info_service.hpp"
#include "system/process_service.hpp"
#include "system/url_opener_service.hpp"
#include "tests/support/task_queue.hpp"

namespace orvane::fuzz {

// The shell of one fuzz input: the real bridge, document gate, event bus and services
// (settings store and HTTP client on files in `folder`, URL opener, deep links, process
// control, operating-system and application information, protected values) behind the
// program's permission set, with a page that has no web view. Nothing reaches the network
// or the desktop: the HTTP client's scope allows no address (data: addresses are answered
// locally), and addresses to open are only taken note of.
//
// The input is a list of lines, each one message of the page's bridge as JSON:
//   {"introduce": true}          the first request of a document, which learns the secret
//   {"commit": true}             a new document commits: new page, new secret, no handles
//   {"command": "store:get", "secret": "@", "args": ..., "document": "tarnwell://..."}
//       a call. "@" stands for the current document's secret, which the input cannot know;
//       args is the arguments' JSON text, or any other JSON value but null that is sent as its text.
//       A member of args whose value is "#n" is replaced by the n-th number (a handle, a
//       subscription) that an answer of this input held, counted from 1. document is the
//       address of the shown document (default: the program's first screen).
//   anything else                a message that is not an object (refused like a stranger's)
// Each call must be answered exactly once before the next line; the session aborts when
// one is not.
class FuzzSession {
public:
    explicit FuzzSession(const std::filesystem::path& folder);
    ~FuzzSession();
    FuzzSession(const FuzzSession&) = delete;
    FuzzSession& operator=(const FuzzSession&) = delete;

    void handle_line(std::string_view line);

private:
    class Host;

    void introduce(const std::string& document_url);
    void commit();
    void call(bridge::CallMessage message, std::string document_url);
    // The session's HTTP client allows no address, so that nothing is sent; what it checks
    // after the scope (body, redirects, timeout, proxy, headers) is checked here as well,
    // under the program's own scope.
    void prepare_within_scope(const Json& args);
    // Runs the main loop's and the workers' tasks until `done` or nothing is left to run.
    void run_until(const bool& done);
    void note_handles(const bridge::Answer& answer);
    Json with_references(Json args) const;

    // The main loop, the bridge's workers and the services' background work of one input all
    // run on the fuzz thread, so that every input is processed in full, the same way each
    // time, before the next one starts.
    testing::TaskQueue main_loop_;
    testing::TaskQueue call_workers_; // the bridge's workers
    testing::TaskQueue later_;        // the services' background work (delayed saves), run at the end
    std::unique_ptr<Host> host_;
    EventsService events_;
    ResourcesService resources_;
    AppInfoService app_info_;
    ProtectionService protection_;
    store::SettingsStoreService store_;
    http::HttpClientService http_;
    UrlOpenerService opener_;
    DeepLinkService deep_link_;
    ProcessService process_;
    OsInfoService os_info_;
    bridge::DocumentGate gate_;
    std::shared_ptr<HeadlessPage> page_;
    std::string current_secret_; // what the current document's bridge was told
    std::vector<std::uint64_t> numbers_; // from answers, for "#n" references
};

// Processes one input, a list of lines as above, in a fresh session on an emptied `folder`:
// what the fuzz target does with each input, and the replay of the corpus.
void run_input(const std::filesystem::path& folder, std::string_view input);

} // namespace orvane::fuzz
