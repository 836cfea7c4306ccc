#pragma once

#include <cstddef>
#include <string>

#include "bridge/bridge.hpp"
#include "bridge/document_gate.hpp"

namespace orvane::bridge {

// One message of the page's bridge as the web view hands it over, before anything in it is
// trusted. Members that are missing or not text, and all of a message that is not an
// object, read as empty: the page's own end never sends such a message.
struct CallMessage {
    std::string command;
    std::string secret;
    std::string args; // the arguments as JSON text; empty for none
};

// How deeply arrays and objects may nest in a call's arguments; the page's own values
// (settings, requests, event payloads) stay within a handful of levels.
inline constexpr std::size_t max_argument_depth = 128;

// The call that a message asks for, or the refusal the page gets instead. Nothing of a
// message that the gate does not admit is read, not even its arguments; arguments that are
// not JSON, or a message without a command, are refused as malformed, and arguments nested
// deeper than max_argument_depth are refused. `document_url` is the
// address of the document shown when the message arrived. Main loop only (the gate is).
Result<Call> decode_call(const CallMessage& message, const DocumentGate& gate, std::string document_url);

} // namespace orvane::bridge
