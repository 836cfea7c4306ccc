#include "bridge/call_message.hpp"

namespace orvane::bridge {

std::expected<Call, std::string> decode_call(const CallMessage& message, const DocumentGate& gate,
                                             std::string document_url)
{
    if (auto admitted = gate.admit(message.secret); !admitted)
        return std::unexpected(message.command + " refused: " + admitted.error().message);
    Call call{message.command, Json::object(), std::move(document_url)};
    if (!message.args.empty())
        call.args = Json::parse(message.args, nullptr, /*allow_exceptions=*/false);
    if (call.command.empty() || call.args.is_discarded())
        return std::unexpected(std::string("malformed bridge call"));
    return call;
}

} // namespace orvane::bridge
