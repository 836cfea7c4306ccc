/*
 * Registers the operation that closes a handle by its number, trying the page's table first and
 * then the program's.
 */
#include "builtin/resources_service.hpp"

#include "bridge/arguments.hpp"

namespace orvane {

namespace {

struct CloseArgs {
    bridge::Id rid;
};

void from_json(const Json& args, CloseArgs& out)
{
    bridge::read_required(args, "rid", out.rid);
}

} // namespace

void add_resource_operations(bridge::Bridge& bridge)
{
    // The handler keeps a reference to the bridge, so the bridge must outlive it. Numbers are
    // unique across tables, so at most one close succeeds.
    bridge.add("resources:close", bridge::RunOn::main_loop, [&bridge](const bridge::CallContext& call) {
        auto args = call.args.get<CloseArgs>();
        if (call.page.handles().close(args.rid.value) || bridge.app_handles().close(args.rid.value))
            return bridge::answer();
        return bridge::Answer(bridge::HandleTable::refuse_unknown(args.rid.value));
    });
}

Result<void> ResourcesService::start(ServiceHost& host)
{
    add_resource_operations(host.bridge());
    return {};
}

} // namespace orvane
