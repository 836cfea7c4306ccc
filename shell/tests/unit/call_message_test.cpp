/*
 * Checks how decode_call turns a page's raw message into a call, given a gate and the address of
 * the document that sent it. The gate has to introduce that document first, because the secret it
 * returns is what the message must carry. The tests then follow the outcomes: a decoded call, a
 * refusal of the sender, a refusal of a malformed message, and a refusal of arguments nested too
 * deeply.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/call_message.hpp"

namespace orvane::bridge {
namespace {

constexpr const char* document = "tarnwell://localhost/12/alarm";

TEST(CallMessage, AnAdmittedMessageBecomesACallWithItsArguments)
{
    auto gate = DocumentGate::create("tarnwell://localhost").value();
    auto secret = gate.introduce(document);
    ASSERT_TRUE(secret);
    struct Case {
        std::string args;
        Json expected;
    };
    // Empty argument text is expected to become an empty object, while the text null stays a JSON
    // null. Both pass, so a command can receive arguments that are not an object.
    for (const Case& c : {Case{"", Json::object()}, Case{R"({"rid":3,"key":"baseURL"})", {{"rid", 3}, {"key", "baseURL"}}},
                          Case{"[1,2]", Json::array({1, 2})}, Case{"null", nullptr}}) {
        auto call = decode_call({"store:get", *secret, c.args}, gate, document);
        ASSERT_TRUE(call) << c.args << ": " << call.error().message;
        EXPECT_EQ(call->command, "store:get");
        EXPECT_EQ(call->args, c.expected) << c.args;
        EXPECT_EQ(call->document_url, document);
    }
}

TEST(CallMessage, RefusesStrangersBeforeReadingAnythingAndMalformedCallsOfTheDocument)
{
    auto gate = DocumentGate::create("tarnwell://localhost").value();
    auto secret = gate.introduce(document);
    ASSERT_TRUE(secret);
    struct Case {
        CallMessage message;
        std::string refusal;
    };
    // The order of the checks shows in the first case: its broken JSON would give the malformed
    // text if parsing came before the secret. The command name opens a stranger's refusal, so an
    // empty name leaves a leading space.
    for (const Case& c : {
             // A stranger's arguments are not even parsed: the refusal is the same for broken ones.
             Case{{"store:get", "", "{broken"}, "store:get refused: the caller is not the program's own document"},
             Case{{"store:get", std::string(64, '0'), "{}"},
                  "store:get refused: the caller is not the program's own document"},
             Case{{}, " refused: the caller is not the program's own document"},
             Case{{"store:get", *secret, "{broken"}, "malformed bridge call"},
             Case{{"", *secret, "{}"}, "malformed bridge call"},
         }) {
        auto call = decode_call(c.message, gate, document);
        ASSERT_FALSE(call) << c.message.command << " " << c.message.args;
        EXPECT_EQ(call.error().message, c.refusal);
    }
}

TEST(CallMessage, RefusesArgumentsNestedDeeperThanTheLimit)
{
    auto gate = DocumentGate::create("tarnwell://localhost").value();
    auto secret = gate.introduce(document);
    ASSERT_TRUE(secret);
    // The outer object is one level itself, so depth - 1 brackets follow: nested(3) gives
    // {"key":"k","value":[[]]}. A depth of 0 would wrap the unsigned subtraction.
    auto nested = [](std::size_t depth, const char* inside = "") {
        return R"({"key":"k","value":)" + std::string(depth - 1, '[') + inside + std::string(depth - 1, ']') + "}";
    };
    // Brackets inside strings do not count, whatever their escapes.
    for (const std::string& args : {nested(max_argument_depth), nested(3, R"("[[[[\"[[[[")"),
                                     std::string(R"({"value":"\\[[[[[[[[[[[[[[["})")})
        EXPECT_TRUE(decode_call({"store:set", *secret, args}, gate, document)) << args;
    // A hundred thousand levels would overflow the stack of the thread that copies them.
    for (std::size_t depth : {max_argument_depth + 1, std::size_t{100000}}) {
        auto call = decode_call({"store:set", *secret, nested(depth)}, gate, document);
        ASSERT_FALSE(call) << depth;
        EXPECT_EQ(call.error().message, "store:set refused: arguments nested deeper than 128 levels");
    }
}

} // namespace
} // namespace orvane::bridge
