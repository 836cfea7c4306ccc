#include "core/ping_deadline.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::chrono::milliseconds;

TEST(PingDeadline, GrowsWithEachRestartUpToTheCeilingAndReturnsToTheBaseAfterAPromptAnswer)
{
    PingDeadline deadline({.base = milliseconds(15000), .ceiling = milliseconds(50000)});
    EXPECT_EQ(deadline.current(), milliseconds(15000));

    deadline.missed();
    EXPECT_EQ(deadline.current(), milliseconds(30000));
    deadline.missed();
    EXPECT_EQ(deadline.current(), milliseconds(50000)) << "capped at the ceiling";

    // A slow answer after a restart (the reload on a busy machine) keeps the longer deadline.
    deadline.answered(milliseconds(12000));
    EXPECT_EQ(deadline.current(), milliseconds(50000));

    deadline.answered(milliseconds(7500));
    EXPECT_EQ(deadline.current(), milliseconds(15000));
}

} // namespace
} // namespace orvane
