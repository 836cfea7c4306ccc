// Checks the table generated from the real user interface build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "assets/asset_server.hpp"
#include "assets/asset_table.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path)
{
    // Binary mode keeps line endings untouched on Windows, which a byte-exact comparison needs. A
    // file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> build_files()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ORVANE_UI_DIST))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

std::string key_of(const fs::path& file)
{
    // The generic form has forward slashes on every platform, so assets/logo.svg in the build
    // folder becomes the key /assets/logo.svg.
    return "/" + fs::relative(file, ORVANE_UI_DIST).generic_string();
}

TEST(AssetTable, HoldsEveryFileOfTheBuildByteExact)
{
    auto files = build_files();
    // With an empty build folder the loop below would check nothing and pass.
    ASSERT_FALSE(files.empty());
    bool saw_chunk = false;
    for (const auto& file : files) {
        auto asset = find_asset(key_of(file));
        ASSERT_TRUE(asset) << key_of(file);
        EXPECT_EQ(asset->key, key_of(file));
        auto bytes = brotli_decompress(asset->compressed);
        ASSERT_TRUE(bytes) << key_of(file);
        EXPECT_EQ(*bytes, read_file(file)) << key_of(file);
        saw_chunk |= file.filename().string().starts_with("chunk-");
    }
    EXPECT_TRUE(saw_chunk) << "the build has no lazily loaded script chunk";
}

// The documents' policy allows no inline script: the built document must need none (no
// inline script element, no event handler attribute such as a stylesheet's onload).
TEST(AssetTable, TheDocumentRunsNoInlineScript)
{
    auto bytes = read_file(fs::path(ORVANE_UI_DIST) / "index.html");
    std::string document(bytes.begin(), bytes.end());
    std::string lower = document;
    // Lower case lets the searches find tags in any spelling. The change is byte for byte, so a
    // position in the copy is also right in the original, which the failure message quotes.
    // Negative values are not allowed in tolower, hence the unsigned char.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t at = lower.find("<script"); at != std::string::npos; at = lower.find("<script", at + 1)) {
        auto tag_end = lower.find('>', at);
        ASSERT_NE(tag_end, std::string::npos);
        // The text from <script up to its closing bracket must hold a src attribute, otherwise the
        // script's code stands in the document itself.
        EXPECT_NE(lower.substr(at, tag_end - at).find(" src="), std::string::npos)
            << "an inline script: " << document.substr(at, 120);
    }
    // Matches a word that starts with "on" and is followed by an equals sign, but only inside a
    // tag: <link onload="x"> matches, whereas in <p>on = 1 the bracket comes in between.
    static const std::regex handler(R"(<[^>]*\son[a-z]+\s*=)");
    std::smatch found;
    EXPECT_FALSE(std::regex_search(lower, found, handler)) << "an event handler attribute: " << found.str();
}

TEST(AssetTable, MissesNamesThatAreNotFiles)
{
    // The table knows exact keys only, with the leading slash and the right case. Falling back to
    // other names is the server's work.
    for (std::string_view key : {"/", "", "index.html", "/INDEX.HTML", "/12/alarm", "/index.html/", "/index.htm"})
        EXPECT_FALSE(find_asset(key)) << key;
}

TEST(AssetTable, ServesTheDocumentForRoutesAndFilesByName)
{
    AssetServer server(&find_asset, "");
    auto document = read_file(fs::path(ORVANE_UI_DIST) / "index.html");
    for (std::string_view path : {"/", "/index.html", "/12/alarm", "/journal/", "/callback"}) {
        auto response = server.serve(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->name, "index.html") << path;
        EXPECT_EQ(response->body, document) << path;
    }
    auto logo = server.serve("/assets/logo%2Esvg");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->name, "assets/logo.svg");
    EXPECT_EQ(logo->content_type, "image/svg+xml");
    EXPECT_EQ(logo->body, read_file(fs::path(ORVANE_UI_DIST) / "assets/logo.svg"));
}

} // namespace
} // namespace orvane
