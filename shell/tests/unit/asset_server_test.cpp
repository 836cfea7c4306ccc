/*
 * Checks how a request path becomes a response: decoding, the search through fallback names,
 * decompression, content type and policy. The fixture fills a small table with Brotli-compressed
 * files, and the lookup function reaches it through a global pointer that is set before each test
 * and cleared after it. Each request goes to a newly built server, while the misses collect in the
 * fixture. The policy text and the percent decoder are tested directly, without the table.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <brotli/encode.h>

#include "assets/asset_server.hpp"
#include "assets/content_policy.hpp"

namespace orvane {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text)
{
    // The encoder reads this variable as the room in the buffer and overwrites it with the number
    // of bytes written, which is why the buffer is cut to it afterwards.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A small table standing in for the generated one.
struct FakeTable {
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
    std::vector<std::string> lookups;
};
// The server is given a plain function, which cannot carry a fixture with it, so the table of the
// running test is found through this pointer. It must be set before a server looks anything up.
FakeTable* fake = nullptr;

std::optional<Asset> fake_lookup(std::string_view key) noexcept
{
    fake->lookups.emplace_back(key);
    // The map's std::less<> lets this search take the string_view as it is, without building a
    // string.
    auto it = fake->files.find(key);
    if (it == fake->files.end())
        return std::nullopt;
    return Asset{it->first, it->second};
}

class AssetServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.files["/index.html"] = brotli("<!doctype html>");
        table.files["/main.js"] = brotli("console.log(1)");
        table.files["/about.html"] = brotli("about");
        table.files["/docs/index.html"] = brotli("docs");
        table.files["/assets/logo.svg"] = brotli("<svg/>");
        table.files["/assets/a b\xC3\xA9.png"] = brotli("png");
        table.files["/empty.txt"] = brotli("");
        fake = &table;
    }
    void TearDown() override { fake = nullptr; }

    // The server is a temporary that is gone at the end of the calling statement, so a response
    // must not refer to anything inside it. The callback copies both names because it receives
    // them only as views.
    AssetServer server()
    {
        return AssetServer(&fake_lookup, policy, [this](std::string_view missing, std::string_view next) {
            misses.emplace_back(std::string(missing), std::string(next));
        });
    }

    std::string body_of(std::string_view path)
    {
        auto response = server().serve(path);
        EXPECT_TRUE(response.has_value()) << path;
        // A failed request also gives an empty string, but the check above has then already
        // recorded a failure. An expected empty body therefore cannot hide a missing file.
        return response ? std::string(response->body.begin(), response->body.end()) : "";
    }

    FakeTable table;
    std::string policy = "script-src 'self'";
    std::vector<std::pair<std::string, std::string>> misses;
};

TEST_F(AssetServerTest, ResolvesNamesThroughTheFallbackChain)
{
    struct Case {
        std::string_view path;
        std::string_view name;
        std::string_view content_type;
    };
    // The name is decoded first, then tried as it is, with .html, with /index.html, and last as
    // index.html. So /docs misses docs and docs.html before it finds docs/index.html, while
    // /12/alarm misses all three and gets the main document.
    const Case cases[] = {
        {"/", "index.html", "text/html"},
        {"", "index.html", "text/html"},
        {"/index.html", "index.html", "text/html"},
        {"/main.js", "main.js", "text/javascript"},
        {"/about", "about.html", "text/html"},          // name.html
        {"/docs", "docs/index.html", "text/html"},     // name/index.html
        {"/docs/", "docs/index.html", "text/html"},    // one trailing slash dropped
        {"/12/alarm", "index.html", "text/html"},      // a route of the page's router
        {"/journal/", "index.html", "text/html"},
        {"/assets/logo%2Esvg", "assets/logo.svg", "image/svg+xml"},
        {"/assets/a%20b%C3%A9.png", "assets/a b\xC3\xA9.png", "image/png"},
        {"/empty.txt", "empty.txt", "text/plain"},
    };
    for (const auto& c : cases) {
        auto response = server().serve(c.path);
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->name, c.name) << c.path;
        EXPECT_EQ(response->content_type, c.content_type) << c.path;
    }
    EXPECT_EQ(body_of("/about"), "about");
    EXPECT_EQ(body_of("/empty.txt"), "");
}

// Every document the page can be loaded at carries the policy; the files it loads need none.
TEST_F(AssetServerTest, SendsTheContentPolicyWithEveryDocumentOnly)
{
    // The last two paths name no file in the table and fall back to index.html, so they must carry
    // the policy just like the document's own name.
    for (std::string_view path : {"/", "/index.html", "/about", "/docs/", "/12/alarm", "/callback"}) {
        auto response = server().serve(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->content_policy, policy) << path;
    }
    for (std::string_view path : {"/main.js", "/assets/logo.svg", "/empty.txt"}) {
        auto response = server().serve(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->content_policy, "") << path;
    }
}

TEST(DocumentContentPolicy, LetsScriptsComeOnlyFromTheProgramAndTheNetworkReachOnlyTheTiles)
{
    const std::string policy = document_content_policy("tarnwell://localhost", "https://tiles.example");
    // One directive per name, as the browser reads it.
    std::map<std::string, std::string> directives;
    std::string_view rest = policy;
    while (!rest.empty()) {
        // The last directive has no separator after it: find then gives npos, and substr takes all
        // that is left. That case must also end the loop explicitly below, since npos + 2 would
        // wrap round to 1.
        auto end = rest.find("; ");
        std::string_view directive = rest.substr(0, end);
        auto space = directive.find(' ');
        // Emplace fails on a name already present. A browser ignores a repeated directive, so the
        // second one would have no effect.
        ASSERT_TRUE(directives.emplace(std::string(directive.substr(0, space)), std::string(directive.substr(space + 1))).second)
            << directive;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    const std::map<std::string, std::string> expected{
        {"default-src", "'none'"},
        {"script-src", "'self' tarnwell://localhost"},
        {"connect-src", "'self' tarnwell://localhost https://tiles.example"},
        {"object-src", "'none'"},
        {"base-uri", "'self'"},
        {"frame-src", "'none'"},
        {"form-action", "'none'"},
        {"worker-src", "'self' tarnwell://localhost blob:"},
    };
    // A directive missing from the policy reads as an empty string here and so fails the
    // comparison.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(directives[name], value) << name;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(directives["script-src"].find("unsafe-inline"), std::string::npos);
}

TEST_F(AssetServerTest, LogsEachMissWithTheNextNameTried)
{
    // Three misses give three pairs. The fourth name, index.html, is found and adds none.
    ASSERT_TRUE(server().serve("/12/alarm"));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"12/alarm", "12/alarm.html"},
        {"12/alarm.html", "12/alarm/index.html"},
        {"12/alarm/index.html", "index.html"},
    };
    EXPECT_EQ(misses, expected);
}

TEST_F(AssetServerTest, OnlyAMissingDocumentIsAnError)
{
    // Without index.html the chain of a route has no last name to fall back on, while a file that
    // exists is still served.
    table.files.erase("/index.html");
    EXPECT_TRUE(server().serve("/main.js"));
    auto response = server().serve("/12/alarm");
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::not_found);
}

TEST_F(AssetServerTest, ACorruptEntryIsAnErrorNotGarbage)
{
    auto bytes = brotli("some longer text that compresses into several bytes");
    // Half of a valid stream starts correctly but never reaches its end, so the decoder must
    // report it instead of returning the part it could read.
    bytes.resize(bytes.size() / 2);
    table.files["/broken.js"] = bytes;
    EXPECT_FALSE(server().serve("/broken.js"));
}

TEST(PercentDecode, ReplacesInvalidUtf8AndKeepsBrokenEscapes)
{
    EXPECT_EQ(percent_decode_lossy("/a%2Eb"), "/a.b");
    EXPECT_EQ(percent_decode_lossy("/%C3%A9"), "/\xC3\xA9");
    EXPECT_EQ(percent_decode_lossy("/%FF"), "/\xEF\xBF\xBD");
    EXPECT_EQ(percent_decode_lossy("/%C3"), "/\xEF\xBF\xBD");          // truncated sequence
    // These three bytes would encode the surrogate U+D800. UTF-8 allows only 80 to 9F after ED, so
    // the sequence is broken at its second byte and each of the three bytes gets its own
    // replacement character.
    EXPECT_EQ(percent_decode_lossy("/%ED%A0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(percent_decode_lossy("/100%"), "/100%");
    // The letters zz are no hexadecimal digits and %4 has only one digit, so both stay as written.
    EXPECT_EQ(percent_decode_lossy("/%zz%4"), "/%zz%4");
}

} // namespace
} // namespace orvane
