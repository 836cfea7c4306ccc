/*
 * Replays process endings on an invented clock and checks what the restart budget answers: a
 * growing delay, or giving up. Each row of the table is one life of a budget, and its steps build
 * on each other, so their order and times matter. A further test looks at the restart count that
 * comes with each decision.
 */
#include "core/restart_budget.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::chrono::milliseconds;

// One event at a time on a clock of the test's own: the process ends (and the budget answers
// with a delay or "give up"), or the user asks to try again.
struct Step {
    long at_ms;
    long expected_delay_ms; // give_up below means the budget has to give up instead
    // When true, the step calls reset() and asks for no decision, so its time and expected delay
    // are not read.
    bool user_retries = false;
};
constexpr long give_up = -1;

struct Case {
    std::string name;
    RestartLimits limits;
    std::vector<Step> steps;
};

const RestartLimits usual{};
const RestartLimits capped{.first_delay = milliseconds(500), .longest_delay = milliseconds(1500),
                           .restarts_per_window = 5, .window = milliseconds(60000)};

// The third row, traced: endings at 0, 10000 and 20000 fill the limit of three, so 30000 gives up
// and is not counted itself. At 60000 the ending at 0 is exactly a minute old and has left; two
// remain, so this is the third restart with 2000 ms. At 61000 the three from 10000, 20000 and
// 60000 are still inside the window.
const std::vector<Case> cases = {
    {"a process that ends at once is restarted later each time, then given up",
     usual, {{0, 500}, {500, 1000}, {1500, 2000}, {3500, give_up}, {9000, give_up}}},
    {"a page that stayed alive for a minute starts afresh",
     usual, {{0, 500}, {61000, 500}, {130000, 500}}},
    {"restarts older than a minute leave the count one by one",
     usual, {{0, 500}, {10000, 1000}, {20000, 2000}, {30000, give_up}, {60000, 2000}, {61000, give_up}}},
    {"the pause stops growing at the longest delay",
     capped, {{0, 500}, {1, 1000}, {2, 1500}, {3, 1500}, {4, 1500}, {5, give_up}}},
    {"the user's retry clears the count",
     usual, {{0, 500}, {1, 1000}, {2, 2000}, {3, give_up}, {4, 0, true}, {5, 500}, {6, 1000}}},
};

TEST(RestartBudget, BacksOffAndGivesUpPastTheLimitWithinAMinute)
{
    const RestartBudget::TimePoint start{};
    for (const auto& c : cases) {
        // A fresh budget for each row, as counted restarts would otherwise leak into the next one.
        RestartBudget budget(c.limits);
        for (const auto& step : c.steps) {
            if (step.user_retries) {
                budget.reset();
                continue;
            }
            auto decision = budget.ended(start + milliseconds(step.at_ms));
            SCOPED_TRACE(c.name + ", end at " + std::to_string(step.at_ms) + " ms");
            if (step.expected_delay_ms == give_up) {
                EXPECT_TRUE(decision.give_up);
                EXPECT_EQ(decision.delay, milliseconds(0));
            } else {
                EXPECT_FALSE(decision.give_up);
                EXPECT_EQ(decision.delay, milliseconds(step.expected_delay_ms));
            }
            // Holds when giving up too: the refused restart must not push the count past the
            // limit.
            EXPECT_LE(decision.restarts, c.limits.restarts_per_window);
        }
    }
}

TEST(RestartBudget, ReportsHowManyRestartsItCountedWhenGivingUp)
{
    RestartBudget budget;
    const RestartBudget::TimePoint start{};
    EXPECT_EQ(budget.ended(start).restarts, 1u);
    EXPECT_EQ(budget.ended(start + milliseconds(100)).restarts, 2u);
    EXPECT_EQ(budget.ended(start + milliseconds(200)).restarts, 3u);
    auto last = budget.ended(start + milliseconds(300));
    EXPECT_TRUE(last.give_up);
    // Still 3, not 4, because the fourth ending led to no restart.
    EXPECT_EQ(last.restarts, 3u);
}

} // namespace
} // namespace orvane
