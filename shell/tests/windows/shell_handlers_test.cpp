/*
 * Tests handing addresses and files to the programs registered for them, from the decision which
 * addresses may go at all to what the started program receives. RegisteredProbe enters the probe
 * program in the registry as a handler; the shell starts it, it appends its arguments to a log,
 * and the fixture polls that log. The log's path travels in an environment variable, so it has to
 * be set before anything is started. The tests without the fixture cover decisions and refusals
 * that need no handler.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "platform/windows/shell_handlers.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(MayHandToShell, OnlyWebMailAndTelephoneAddressesThatCannotBreakOutOfAnArgument)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // Quotes, blanks, tabs, backslashes and bytes outside ASCII are refused as they stand, while
    // %22 and %00 pass because the encoded text holds none of them. A scheme alone is not enough:
    // `https` needs its two slashes and `tel` something after the colon.
    const Case cases[] = {
        {"https://example.test/a?b=1&c=%22x%22#f", true},
        {"HTTP://example.test/", true},
        {"mailto:desk@example.test?subject=Alarm", true},
        {"tel:+49301234567", true},
        {"https://[::1]:8443/path;p=1", true},
        {"https:", false},
        {"https:example.exe", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"javascript:alert(1)", false},
        {"C:\\Windows\\notepad.exe", false},
        {"\\\\server\\share\\tool.exe", false},
        {"https://example.test/\" --user-data-dir=C:\\x", false},
        {"https://example.test/ a", false},
        {"https://example.test/\ta", false},
        {"https://example.test/\\..\\", false},
        {"https://example.test/%00", true},
        {"https://example.test/\xC3\xA4", false},
        {"tel:", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(may_hand_to_shell(c.url), c.allowed);
    }
}

// A scheme's or a file type's handler in the registry, for one test: the probe program, which
// writes the arguments it is given to a log file. Written through HKEY_CLASSES_ROOT, since
// Wine's merged view does not read the user's own classes.
class RegisteredProbe {
public:
    RegisteredProbe(std::wstring class_key) : key_(std::move(class_key))
    {
        // The shell puts the address or path in place of %1; the quotes around it keep a path with
        // blanks one argument.
        const std::wstring command = L"\"" + testing::probe_program().native() + L"\" record \"%1\"";
        RegSetKeyValueW(HKEY_CLASSES_ROOT, (key_ + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    // A copy's destructor would delete the key while the other object still relies on it.
    RegisteredProbe(const RegisteredProbe&) = delete;
    RegisteredProbe& operator=(const RegisteredProbe&) = delete;
    // Takes the values that set_string adds under the same key along, so a test cleans up only
    // what it writes elsewhere.
    ~RegisteredProbe() { RegDeleteTreeW(HKEY_CLASSES_ROOT, key_.c_str()); }

    const std::wstring& key() const { return key_; }

private:
    std::wstring key_;
};

// Sets one value of a class, creating the key if needed; a null name means the key's default
// value. The size is in bytes and counts the terminating zero: "URL:tel" has 7 characters and so
// takes 16 bytes.
void set_string(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

class ShellHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("orvane-shell-" + std::to_string(GetCurrentProcessId()));
        // The probe opens the log for appending but creates no folder, so this one has to exist
        // first.
        fs::create_directories(folder_);
        log_ = folder_ / "handled.log";
        SetEnvironmentVariableW(L"ORVANE_PROBE_LOG", log_.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"ORVANE_PROBE_LOG", nullptr);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The handled lines, once there are `count` of them.
    std::vector<std::vector<std::string>> wait_for_handled(std::size_t count)
    {
        std::vector<std::vector<std::string>> handled;
        // The handler runs as a process of its own and writes its line some time after the shell
        // call returned, hence the polling. When the time runs out, the lines found so far are
        // returned and the caller's size check fails.
        testing::pump_until(
            [&] {
                // Each round reads the whole log again; without this, earlier lines would count
                // twice.
                handled.clear();
                std::ifstream in(log_, std::ios::binary);
                for (std::string line; std::getline(in, line);)
                    handled.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
                return handled.size() >= count;
            },
            30s);
        return handled;
    }

    fs::path folder_;
    fs::path log_;
};

TEST_F(ShellHandlersTest, HandsAnAddressToItsSchemesProgramAsOneArgument)
{
    const RegisteredProbe handler(L"tel");
    set_string(handler.key(), nullptr, L"URL:tel");
    // The shell takes a class for an address scheme when it has a value named `URL Protocol`.
    set_string(handler.key(), L"URL Protocol", L"");

    std::vector<std::string> refusals;
    for (const char* refused : {"tel:+49\" /evil", "file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe"})
        open_with_default_handler(refused, [&](Result<void> opened) {
            // ASSERT_FALSE leaves only the lambda, so an address wrongly accepted also shows in
            // the count below.
            ASSERT_FALSE(opened);
            refusals.push_back(opened.error().message);
        });
    EXPECT_EQ(refusals.size(), 3u);

    bool done = false;
    open_with_default_handler("tel:+49301234567;ext=1&x='y'", [&](Result<void> opened) {
        EXPECT_TRUE(opened) << opened.error().message;
        done = true;
    });
    // No messages are pumped in between, so the callback has to have run before the call returned.
    EXPECT_TRUE(done);
    // Only the allowed address was handed on, and as one argument, unchanged.
    const auto handled = wait_for_handled(1);
    // A refused address handed on would have been started earlier and could show up here as an
    // extra line.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled.front(), std::vector<std::string>{"tel:+49301234567;ext=1&x='y'"});
}

TEST_F(ShellHandlersTest, FindsAndStartsTheProgramOfAContentTypeWhateverTheFilesName)
{
    // The look-up goes through three keys. For process 4711, the content type
    // application/x-orvane-test-4711 names the extension .orvtest4711, that names the class
    // Orvane.TestFile4711, and its open command starts the probe.
    const std::wstring extension = L".orvtest" + std::to_wstring(GetCurrentProcessId());
    const std::wstring content_type = L"application/x-orvane-test-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring program_id = L"Orvane.TestFile" + std::to_wstring(GetCurrentProcessId());
    const RegisteredProbe handler(program_id);
    set_string(extension, nullptr, program_id);
    set_string(L"MIME\\Database\\Content Type\\" + content_type, L"Extension", extension);

    ShellFileHandlers handlers;
    auto program = handlers.default_program(to_utf8(content_type));
    EXPECT_TRUE(program && !program->empty()) << (program ? "" : program.error().message);

    // The .bin ending has nothing to do with the registered extension, so only the content type
    // can lead to the probe. Blanks and umlauts test the quoting and the conversion of the path.
    const fs::path file = folder_ / L"Grüße aus dem Einsatz.bin";
    std::ofstream(file) << "x";
    auto opened = handlers.open_with_default_program(to_utf8(content_type), file);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto handled = wait_for_handled(1);
    ASSERT_EQ(handled.size(), 1u);
    ASSERT_EQ(handled.front().size(), 1u);
    EXPECT_EQ(_wcsicmp(to_wide(handled.front().front()).c_str(), file.c_str()), 0) << handled.front().front();

    // These two keys lie outside the one that `handler` deletes. They go only after the probe has
    // logged its start, when the shell needs them no more.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, extension.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"MIME\\Database\\Content Type\\" + content_type).c_str());
}

TEST(ShellFileHandlers, RefuseWhatNamesNoProgram)
{
    ShellFileHandlers handlers;
    struct Case {
        const char* content_type;
        ErrorKind kind;
    };
    // A well-formed type that nobody registered is not_found; a malformed one is invalid_argument.
    // A backslash separates registry keys, so a type holding one would name a different key than
    // its own.
    const Case cases[] = {
        {"application/x-orvane-nobody-knows", ErrorKind::not_found},
        {"application\\..\\text/plain", ErrorKind::invalid_argument},
        {"text", ErrorKind::invalid_argument},
        {"", ErrorKind::invalid_argument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content_type);
        auto program = handlers.default_program(c.content_type);
        ASSERT_FALSE(program);
        EXPECT_EQ(program.error().kind, c.kind);
        auto opened = handlers.open_with_default_program(c.content_type, fs::temp_directory_path() / "x.bin");
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, c.kind);
    }
    // The content type is well formed here, so the refusal comes from the relative path.
    EXPECT_EQ(handlers.open_with_default_program("text/plain", "relative.txt").error().kind,
              ErrorKind::invalid_argument);
}

TEST(ShowInFileManager, RefusesWhatExplorerCannotFind)
{
    EXPECT_FALSE(show_in_file_manager("relative\\file.txt"));
    auto missing = show_in_file_manager(fs::temp_directory_path() / "orvane-no-such-folder" / "no-such-file.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
}

} // namespace
} // namespace orvane::windows
