/*
 * Checks bring_to_foreground on real top-level windows, and skips where the session cannot create
 * them. open_window creates, shows and records each window, and TearDown destroys the recorded
 * ones. The windows belong to the test's own thread, so the tests pump its messages before they
 * look at the result.
 */
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "platform/windows/foreground.hpp"

namespace orvane::windows {
namespace {

using namespace std::chrono_literals;

class ForegroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::windows_can_be_created())
            GTEST_SKIP() << "this session cannot create windows (under Wine: no display)";
    }
    void TearDown() override
    {
        // DestroyWindow works only on the thread that created the window, here the one that runs
        // the whole test.
        for (HWND window : windows_)
            DestroyWindow(window);
    }

    HWND open_window(const wchar_t* title, int show)
    {
        HWND window = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (window) {
            windows_.push_back(window);
            ShowWindow(window, show);
            // The condition never holds and the limit is zero, so this only handles messages
            // without waiting.
            testing::pump_until([] { return false; }, 0ms);
        }
        return window;
    }

private:
    std::vector<HWND> windows_;
};

TEST_F(ForegroundTest, BringsAVisibleWindowInFrontOfAnother)
{
    HWND behind = open_window(L"behind", SW_SHOWNORMAL);
    HWND front = open_window(L"front", SW_SHOWNORMAL);
    ASSERT_TRUE(behind && front);
    SetForegroundWindow(front);
    // Lets `front` get in front first, so that the call below has a window to displace.
    testing::pump_until([&] { return GetForegroundWindow() == front; }, 5s);

    bring_to_foreground(behind);
    EXPECT_TRUE(testing::pump_until([&] { return GetForegroundWindow() == behind; }, 5s));
    EXPECT_TRUE(bring_to_foreground(behind)) << "already in front counts as done";
}

TEST_F(ForegroundTest, LeavesAMinimizedWindowMinimizedAndAHiddenOneHidden)
{
    HWND minimized = open_window(L"minimized", SW_SHOWMINNOACTIVE);
    HWND hidden = open_window(L"hidden", SW_HIDE);
    ASSERT_TRUE(minimized && hidden);
    ASSERT_TRUE(IsIconic(minimized));

    EXPECT_FALSE(bring_to_foreground(minimized));
    EXPECT_FALSE(bring_to_foreground(hidden));
    // Gives a late restore or show the chance to happen before the states are checked.
    testing::pump_until([] { return false; }, 0ms);
    EXPECT_TRUE(IsIconic(minimized));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_NE(GetForegroundWindow(), minimized);
    EXPECT_NE(GetForegroundWindow(), hidden);
    EXPECT_FALSE(bring_to_foreground(nullptr));
}

} // namespace
} // namespace orvane::windows
