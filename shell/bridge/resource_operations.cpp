/*
 * Registers the operation that closes a handle by number, looking in the calling page's table
 * first and then in the program's.
 */
#include "bridge/resource_operations.hpp"

#include "bridge/arguments.hpp"

namespace orvane::bridge {

void add_resource_operations(Bridge& bridge)
{
    bridge.add("resources:close", RunOn::main_loop, [&bridge](const CallContext& call) -> Answer {
        auto handle = id_member(call.args, "rid");
        // Handle numbers are unique across tables, so the order of the two lookups cannot close
        // the wrong object.
        if (handle && (call.page.handles().close(*handle) || bridge.app_handles().close(*handle)))
            return answer();
        auto given = call.args.find("rid");
        return refuse("resource id " + (given == call.args.end() ? std::string("(none)") : given->dump()) +
                      " is invalid");
    });
}

} // namespace orvane::bridge
