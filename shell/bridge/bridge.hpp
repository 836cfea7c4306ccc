#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "bridge/answer.hpp"
#include "core/executor.hpp"
#include "bridge/handle_table.hpp"
#include "bridge/page.hpp"
#include "bridge/permission_set.hpp"

namespace orvane::bridge {

enum class RunOn {
    main_loop,   // quick work on shell state; answered at once
    workers,     // anything that reads or writes files or the network
};

struct CallContext {
    Page& page;
    std::shared_ptr<Page> page_ref; // for work that outlives the call (streams, channels)
    HandleTable& app_handles;       // objects that belong to the whole program
    const Json& args;
};

using Operation = std::function<Answer(const CallContext&)>;

// Gives a call its answer; main loop only, exactly once.
using Reply = std::function<void(Answer)>;

// An operation whose outcome comes later from the main loop (a program the desktop starts,
// a D-Bus answer) and that must not hold the loop up while it waits. It runs on the main
// loop and answers through `reply`, now or later. `CallContext::args` lives only for the
// call of the operation itself: copy what the answer needs.
using DeferredOperation = std::function<void(const CallContext&, Reply)>;

// Gives a call its answer from any thread, once; the page gets it through the main loop.
using AnyThreadReply = std::function<void(Answer)>;

// An operation that starts work which ends elsewhere (a transfer on the HTTP client's own
// thread) and answers when it ends, without holding a worker while it waits: a worker is
// a shared thread that the settings store and every other operation need. It runs on the
// workers, must not block, and answers through `reply`, now or later, from any thread.
// `CallContext::args` lives only for the call of the operation itself.
using AsyncOperation = std::function<void(const CallContext&, AnyThreadReply)>;

struct Call {
    std::string command;      // "<service>:<operation>"
    Json args;                // always an object
    std::string document_url; // the address of the calling document, as the web view reports it
};

// Routes the page's calls to the shell's operations after the permission check.
class Bridge {
public:
    Bridge(const PermissionSet& permissions, Executor& main_loop, Executor& workers);

    // Main loop only, before the first call.
    void add(std::string command, RunOn where, Operation operation);
    void add_deferred(std::string command, DeferredOperation operation);
    void add_async(std::string command, AsyncOperation operation);
    bool has(std::string_view command) const;

    // Main loop only. `reply` runs on the main loop exactly once.
    void call(Call call, std::shared_ptr<Page> page, Reply reply);

    HandleTable& app_handles() { return app_handles_; }

    // Whether an address belongs to one of the shell's own documents.
    static bool is_shell_document(std::string_view url, std::string_view origin);

private:
    struct Registered {
        RunOn where;
        Operation operation;
        DeferredOperation deferred; // set instead of `operation` for deferred operations
        AsyncOperation async;       // set instead of `operation` for asynchronous ones
    };

    void run_async(const AsyncOperation& operation, Call call, std::shared_ptr<Page> page, Reply reply);

    const PermissionSet& permissions_;
    Executor& main_loop_;
    Executor& workers_;
    HandleTable app_handles_;
    std::unordered_map<std::string, Registered> operations_;
};

} // namespace orvane::bridge
