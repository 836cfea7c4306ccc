/*
 * Exercises ServiceRegistry with services that write their starts and exits into a shared log,
 * which the tests compare with the expected sequence. The registry gets a list of names that fixes
 * every service's place, then takes services through add, runs them with start_all and ends them
 * with exit_all. A last test looks up a service by an interface it implements rather than by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/second_start.hpp"
#include "host/service_registry.hpp"
#include "support/fakes.hpp"

namespace orvane {
namespace {

using RecordingHost = testing::TestHost;

// Keeps a reference to the test's log, so the log must outlive the service; the tests declare it
// before the registry that owns the services.
class RecordingService : public Service {
public:
    RecordingService(std::string name, std::vector<std::string>& log, bool fails = false)
        : name_(std::move(name)), log_(log), fails_(fails)
    {
    }
    std::string_view name() const override { return name_; }
    Result<void> start(ServiceHost&) override
    {
        // Logged before the failure is returned, so the log tells a service whose start failed
        // from one that was never started.
        log_.push_back("start " + name_);
        if (fails_)
            return fail(ErrorKind::io, "broken");
        return {};
    }
    void on_exit() override { log_.push_back("exit " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool fails_;
};

// The places a registry offers. Names without a service are skipped, and a name missing here
// cannot be added.
const std::vector<std::string> start_order{"events", "instance", "deep-link", "http", "store"};

TEST(ServiceRegistry, StartsAndStopsInTheStartOrderWhateverTheOrderOfAdding)
{
    std::vector<std::string> log;
    ServiceRegistry registry(start_order);
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("store", log)));
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("instance", log)));
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("deep-link", log)));
    RecordingHost host;
    ASSERT_TRUE(registry.start_all(host));
    registry.exit_all();
    // The exits follow the same order as the starts, not the reverse.
    const std::vector<std::string> expected{"start instance", "start deep-link", "start store",
                                            "exit instance",  "exit deep-link",  "exit store"};
    EXPECT_EQ(log, expected);
}

TEST(ServiceRegistry, RefusesASecondServiceInOnePlaceAndOneTheStartOrderDoesNotName)
{
    std::vector<std::string> log;
    ServiceRegistry registry(start_order);
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("http", log)));
    // The first "http" keeps its place; the second is refused when it is added, before anything
    // starts. "updater" fails for the other reason, having no place at all.
    EXPECT_FALSE(registry.add(std::make_unique<RecordingService>("http", log)));
    EXPECT_FALSE(registry.add(std::make_unique<RecordingService>("updater", log)));
}

TEST(ServiceRegistry, AFailedStartNamesTheServiceAndLaterOnesNeverStart)
{
    std::vector<std::string> log;
    ServiceRegistry registry(start_order);
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("instance", log)));
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("http", log, true)));
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("store", log)));
    RecordingHost host;
    auto started = registry.start_all(host);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "service http: broken");
    registry.exit_all();
    // "http" was started but failed, so it gets no exit, and "store" behind it gets neither. Only
    // "instance", whose start succeeded, is told to exit.
    const std::vector<std::string> expected{"start instance", "start http", "exit instance"};
    EXPECT_EQ(log, expected);
}

// A service that takes the second starts the backend hands over.
class SecondStartRecorder final : public Service, public SecondStartHandler {
public:
    // Must be a name from start_order, or add would refuse the recorder.
    std::string_view name() const override { return "instance"; }
    Result<void> start(ServiceHost&) override { return {}; }
    void on_second_start(AppHandle&, std::span<const std::string>, std::string_view) override {}
};

TEST(ServiceRegistry, FindsTheServiceThatImplementsAHostInterface)
{
    std::vector<std::string> log;
    ServiceRegistry registry(start_order);
    ASSERT_TRUE(registry.add(std::make_unique<RecordingService>("events", log)));
    EXPECT_EQ(registry.find<SecondStartHandler>(), nullptr);
    auto recorder = std::make_unique<SecondStartRecorder>();
    // Taken before the move, which empties the unique_ptr. The registry then owns the object, so
    // the pointer stays valid as long as the registry lives. The conversion to SecondStartHandler*
    // matters as well: with two base classes this address can differ from that of the Service
    // part.
    SecondStartHandler* handler = recorder.get();
    ASSERT_TRUE(registry.add(std::move(recorder)));
    EXPECT_EQ(registry.find<SecondStartHandler>(), handler);
}

} // namespace
} // namespace orvane
