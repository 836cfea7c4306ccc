#include "bridge/call_message.hpp"

#include <string_view>

namespace orvane::bridge {

namespace {

// Whether JSON text opens more than `limit` arrays or objects inside each other. Counts
// brackets outside strings only; the text need not be valid JSON.
bool nested_deeper_than(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

Result<Call> decode_call(const CallMessage& message, const DocumentGate& gate, std::string document_url)
{
    if (auto admitted = gate.admit(message.secret); !admitted)
        return fail(ErrorKind::denied, message.command + " refused: " + admitted.error().message);
    // Copying and writing JSON recurse once per level: arguments nested a hundred thousand
    // levels deep would overflow the stack of the thread that handles the call.
    if (nested_deeper_than(message.args, max_argument_depth))
        return fail(ErrorKind::invalid_argument, message.command + " refused: arguments nested deeper than " +
                                                     std::to_string(max_argument_depth) + " levels");
    Call call{message.command, Json::object(), std::move(document_url)};
    if (!message.args.empty())
        call.args = Json::parse(message.args, nullptr, /*allow_exceptions=*/false);
    if (call.command.empty() || call.args.is_discarded())
        return fail(ErrorKind::invalid_argument, "malformed bridge call");
    return call;
}

} // namespace orvane::bridge
