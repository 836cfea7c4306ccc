/*
 * Tests how a later start of a program passes its folder and arguments to the first one: the byte
 * format, the window that receives it, and the whole way between two processes. The format tests
 * need no window; the fixture's tests skip where none can be created. Some of them claim an
 * identifier in this process and send messages themselves, others start the probe program as first
 * and second start and read what the first one writes. Mutex and window are named after the
 * identifier, so each claiming test takes one of its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "platform/windows/single_instance_guard.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// One identifier per test process, so that test programs running side by side never meet.
std::string unique_identifier(std::string_view what)
{
    // `what` also keeps the tests of one process apart, as in ...test-hung-4711.
    return "com.tarnwell.quickactions.test-" + std::string(what) + "-" + std::to_string(GetCurrentProcessId());
}

TEST(HandOver, EncodesTheWorkingFolderAndEachArgumentAfterABar)
{
    struct Case {
        const char* behaviour;
        HandOver start;
        std::string bytes;
    };
    // The format is the folder, a bar before each argument, and one zero byte at the end: an empty
    // folder with two empty arguments gives the three bytes "||\0". Lengths are given where a
    // literal holds a zero, since a string built without one would stop there.
    const Case cases[] = {
        {"no arguments", {"C:\\work", {}}, std::string("C:\\work\0", 8)},
        {"program path first", {"C:\\w", {"C:\\p.exe", "tarnwell-orvane://callback?code=1&state=2"}},
         std::string("C:\\w|C:\\p.exe|tarnwell-orvane://callback?code=1&state=2") + '\0'},
        {"empty arguments stay", {"", {"", ""}}, std::string("||\0", 3)},
        {"UTF-8 as it is", {"C:\\Grüße", {"日本"}}, "C:\\Grüße|日本" + std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(encode_hand_over(c.start), c.bytes);
        // The way back gives the same start only because no argument here contains a bar.
        EXPECT_EQ(decode_hand_over(c.bytes), c.start);
    }
}

TEST(HandOver, DecodesUpToTheZeroByteWithReplacementCharactersAndSplitsAtEveryBar)
{
    struct Case {
        const char* behaviour;
        std::string bytes;
        HandOver start;
    };
    // What precedes the first bar is the folder, and each bar begins one more argument, even an
    // empty one: three bars give three. In the cut sequence, 0xC3 announces a second byte, but the
    // bar after it still splits and is not swallowed.
    const Case cases[] = {
        {"stops at the zero byte", std::string("C:\\a|x\0|y", 9), {"C:\\a", {"x"}}},
        {"without a zero byte: all of it", "C:\\a|x", {"C:\\a", {"x"}}},
        {"nothing at all", "", {"", {}}},
        {"only the zero byte", std::string(1, '\0'), {"", {}}},
        {"an argument with a bar arrives split", std::string("C:\\|p.exe|a|b\0", 14), {"C:\\", {"p.exe", "a", "b"}}},
        {"empty pieces stay", std::string("|||\0", 4), {"", {"", "", ""}}},
        {"a stray byte becomes U+FFFD", std::string("C:\\|\xff\0", 6), {"C:\\", {"\xEF\xBF\xBD"}}},
        {"a cut sequence becomes U+FFFD", std::string("C:\\\xc3|a\0", 7), {"C:\\\xEF\xBF\xBD", {"a"}}},
        {"an emoji stays", "|\xF0\x9F\x98\x80", {"", {"\xF0\x9F\x98\x80"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(decode_hand_over(c.bytes), c.start);
    }
}

class SingleInstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::windows_can_be_created())
            GTEST_SKIP() << "this session cannot create windows (under Wine: no display)";
    }

    // FindWindowW sees top-level windows only, so a message-only window would not be found. The
    // class ends in "-sic" and the title in "-siw"; a guard using other names fails the tests that
    // call this.
    static HWND find_message_window(const std::string& identifier)
    {
        return FindWindowW(to_wide(identifier + "-sic").c_str(), to_wide(identifier + "-siw").c_str());
    }
};

TEST_F(SingleInstanceGuardTest, TheFirstStartHoldsAHiddenMessageWindowUntilTheGuardEnds)
{
    const std::string identifier = unique_identifier("first");
    auto [claim, guard] = SingleInstanceGuard::claim(identifier, {"C:\\", {"p.exe"}}, [](HandOver) {});
    ASSERT_EQ(claim, SingleInstanceGuard::Claim::first);
    ASSERT_TRUE(guard);
    HWND window = find_message_window(identifier);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, guard->message_window());

    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    // Compared as a whole, so an extra style fails as well as a missing one. Together they keep
    // the window from being activated, out of the taskbar and transparent to the mouse.
    EXPECT_EQ(ex_style, static_cast<DWORD>(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT));
    // Windows keeps WS_CLIPSIBLINGS on every top-level window, whatever it is given.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS);
    EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_EQ(area.right - area.left, 0);
    EXPECT_EQ(area.bottom - area.top, 0);

    // Ending the guard has to destroy the window at once, as no messages are pumped before the
    // next check.
    guard.reset();
    EXPECT_EQ(find_message_window(identifier), nullptr);
    // The mutex went with it: the next start is the first again.
    auto [again, second_guard] = SingleInstanceGuard::claim(identifier, {}, [](HandOver) {});
    EXPECT_EQ(again, SingleInstanceGuard::Claim::first);
}

TEST_F(SingleInstanceGuardTest, AMutexWithoutItsWindowLeavesAnIndependentStartThatKeepsNothing)
{
    const std::string identifier = unique_identifier("independent");
    // Plays a first start that owns the mutex but has no window to receive a hand-over. The claim
    // can then be neither first nor handed over.
    HANDLE other = CreateMutexW(nullptr, TRUE, to_wide(identifier + "-sim").c_str());
    ASSERT_NE(other, nullptr);
    auto [claim, guard] = SingleInstanceGuard::claim(identifier, {"C:\\", {"p.exe"}}, [](HandOver) {});
    EXPECT_EQ(claim, SingleInstanceGuard::Claim::independent);
    EXPECT_FALSE(guard);
    EXPECT_EQ(find_message_window(identifier), nullptr);
    ReleaseMutex(other);
    // A named mutex lives until its last handle is closed. With the test's own handle gone, only
    // one kept by the independent start could still hold the name.
    CloseHandle(other);
    // Had the independent start kept the mutex, this one would find it.
    auto [after, after_guard] = SingleInstanceGuard::claim(identifier, {}, [](HandOver) {});
    EXPECT_EQ(after, SingleInstanceGuard::Claim::first);
}

TEST_F(SingleInstanceGuardTest, TheMessageWindowTakesOnlyAWellFormedHandOver)
{
    const std::string identifier = unique_identifier("messages");
    std::vector<HandOver> received;
    auto [claim, guard] =
        SingleInstanceGuard::claim(identifier, {}, [&](HandOver start) { received.push_back(std::move(start)); });
    ASSERT_EQ(claim, SingleInstanceGuard::Claim::first);

    struct Case {
        const char* behaviour;
        ULONG_PTR kind;
        std::string data;
        bool null_data;
        LRESULT answer;
        std::optional<HandOver> handed;
    };
    // One byte longer than the limit and properly ended by a zero, so only the length can be the
    // reason to refuse it.
    const std::string too_long = std::string(SingleInstanceGuard::largest_hand_over, 'a') + '\0';
    // Each refused row has one flaw; "C:\\w|p.exe" with kind 1543 would pass with 1542. In the row
    // without a zero byte the string does keep one right behind its 10 bytes, but cbData does not
    // count it, so the window must not look that far.
    const Case cases[] = {
        {"a hand-over", 1542, std::string("C:\\w|p.exe|x\0", 13), false, 1, HandOver{"C:\\w", {"p.exe", "x"}}},
        {"invalid UTF-8 arrives replaced", 1542, std::string("C:\\|\xfe\0", 6), false, 1,
         HandOver{"C:\\", {"\xEF\xBF\xBD"}}},
        {"another kind", 1543, std::string("C:\\w|p.exe\0", 11), false, 0, std::nullopt},
        {"no data", 1542, "", true, 0, std::nullopt},
        {"no zero byte within the length", 1542, "C:\\w|p.exe", false, 0, std::nullopt},
        {"longer than any command line", 1542, too_long, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        received.clear();
        COPYDATASTRUCT data{};
        data.dwData = c.kind;
        data.cbData = static_cast<DWORD>(c.data.size());
        data.lpData = c.null_data ? nullptr : const_cast<char*>(c.data.data());
        // The window belongs to this thread, so SendMessageW calls its procedure directly and
        // `received` is complete when it returns.
        EXPECT_EQ(SendMessageW(guard->message_window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), c.answer);
        if (c.handed) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received.front(), *c.handed);
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
}

TEST_F(SingleInstanceGuardTest, ASecondStartHandsItsArgumentsToTheFirstAndExitsWithZero)
{
    const std::string identifier = unique_identifier("second-start");
    ChildProcess first(testing::probe_program(), {L"hold", to_wide(identifier)});
    // The second start must wait for this line, or it could claim the identifier first itself.
    auto claimed = first.wait_for_line([](const std::string& line) { return line.starts_with("claim "); }, 30s);
    ASSERT_EQ(claimed, "claim first");

    const std::vector<std::wstring> arguments = {
        L"start", to_wide(identifier), L"tarnwell-orvane://callback?code=ä&state=1", L"Grüße 日本 😀",
        L"left|right", L"", L"with \"quotes\"",
    };
    ChildProcess second(testing::probe_program(), arguments);
    // The probe's `start` exits with 0 when handed over, 1 when independent and 2 when it was the
    // first.
    EXPECT_EQ(second.wait_for_exit(30s), 0u) << "the second start was not handed over";

    auto line = first.wait_for_line([](const std::string& l) { return l.starts_with("received "); }, 30s);
    ASSERT_TRUE(line) << "the first start received nothing";
    const auto received = nlohmann::json::parse(line->substr(std::string_view("received ").size()));
    // The callback has to run on the thread that made the claim, from its message loop, and not on
    // a helper thread.
    EXPECT_TRUE(received.at("on_main_thread").get<bool>());
    const auto handed = received.at("arguments").get<std::vector<std::string>>();
    ASSERT_FALSE(handed.empty());
    // The first argument is the probe's own path; its folder depends on the build, so only the
    // file name is compared.
    EXPECT_EQ(std::filesystem::path(to_wide(handed.front())).filename(), L"orvane_windows_probe.exe");
    // Seven arguments were given and eight arrive after the program path: the bar in "left|right"
    // splits it, while the empty argument and the quotes survive.
    const std::vector<std::string> expected = {
        "start", identifier, "tarnwell-orvane://callback?code=ä&state=1", "Grüße 日本 😀", "left", "right", "",
        "with \"quotes\"",
    };
    EXPECT_EQ(std::vector<std::string>(handed.begin() + 1, handed.end()), expected);
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    EXPECT_EQ(received.at("working_folder").get<std::string>(), to_utf8(folder));
    // `hold` ends after the first hand-over, with 0 only when that came before its one-minute
    // timer.
    EXPECT_EQ(first.wait_for_exit(30s), 0u);
}

TEST_F(SingleInstanceGuardTest, ASecondStartDoesNotHangWithAHungFirstOne)
{
    const std::string identifier = unique_identifier("hung");
    // `hang` owns the mutex and the window but handles no messages after its claim, so the second
    // start finds a window that does not answer.
    ChildProcess first(testing::probe_program(), {L"hang", to_wide(identifier)});
    auto claimed = first.wait_for_line([](const std::string& line) { return line.starts_with("claim "); }, 30s);
    ASSERT_EQ(claimed, "claim first");

    ChildProcess second(testing::probe_program(), {L"start", to_wide(identifier), L"tarnwell-orvane://callback"});
    // The 20 seconds on top of the guard's own timeout leave room for starting the process. The
    // first one still hangs then and is ended when `first` is destroyed.
    EXPECT_EQ(second.wait_for_exit(std::chrono::milliseconds(SingleInstanceGuard::hand_over_timeout_ms) + 20s), 1u)
        << "the second start should have given up and run on its own";
}

} // namespace
} // namespace orvane::windows
