/*
 * Offers a ValueProtector to the page as two bridge commands, turning each result into an answer
 * or a refusal, and can have the key looked up before the page needs it.
 */
#include "secret/protection_service.hpp"

#include "bridge/arguments.hpp"

namespace orvane {

namespace {

bridge::Answer answer_from(const Result<std::string>& result)
{
    if (!result)
        return bridge::refuse(result.error());
    return bridge::answer(*result);
}

} // namespace

void add_protection_operations(bridge::Bridge& bridge, ValueProtector& protector)
{
    bridge.add("store:protect", bridge::RunOn::workers, [&protector](const bridge::CallContext& call) {
        return answer_from(protector.protect(bridge::required_member<std::string>(call.args, "value")));
    });
    bridge.add("store:unprotect", bridge::RunOn::workers, [&protector](const bridge::CallContext& call) {
        return answer_from(protector.unprotect(bridge::required_member<std::string>(call.args, "value")));
    });
}

Result<void> ProtectionService::start(ServiceHost& host)
{
    auto protector = ValueProtector::create(host.protection_keys());
    if (!protector)
        return std::unexpected(protector.error());
    // Stored before the commands are added: their lambdas keep a reference to this object.
    protector_ = std::move(*protector);
    workers_ = &host.workers();
    add_protection_operations(host.bridge(), *protector_);
    return {};
}

void ProtectionService::look_up_key_early()
{
    // The task holds a bare pointer, so the service must outlive it.
    workers_->post([protector = protector_.get()] { protector->look_up_key(); });
}

} // namespace orvane
