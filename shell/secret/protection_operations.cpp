/*
 * Registers two bridge commands that pass a text value through a ValueProtector and turn its
 * result into an answer. The handlers keep a reference to the protector, so it must outlive them.
 */
#include "secret/protection_operations.hpp"

namespace orvane {

namespace {

bridge::Answer answer_from(const Result<std::string>& result)
{
    // Only the message goes on to the page; the error's kind is dropped here.
    if (!result)
        return bridge::refuse(result.error().message);
    return bridge::answer(*result);
}

} // namespace

void add_protection_operations(bridge::Bridge& bridge, ValueProtector& protector)
{
    bridge.add("store:protect", bridge::RunOn::workers, [&protector](const bridge::CallContext& call) {
        // An absent member reads as null, so it gets the same refusal as a non-text value.
        const auto& value = call.args.value("value", Json());
        if (!value.is_string())
            return bridge::Answer(bridge::refuse("store:protect needs a text value"));
        return answer_from(protector.protect(value.get<std::string>()));
    });
    bridge.add("store:unprotect", bridge::RunOn::workers, [&protector](const bridge::CallContext& call) {
        const auto& value = call.args.value("value", Json());
        if (!value.is_string())
            return bridge::Answer(bridge::refuse("store:unprotect needs a text value"));
        return answer_from(protector.unprotect(value.get<std::string>()));
    });
}

} // namespace orvane
