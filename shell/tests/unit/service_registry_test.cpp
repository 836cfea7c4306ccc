/*
 * Checks the order in which a registry starts and ends its services, and what happens when a slot
 * is taken or a start fails. Fake services append a line to one shared log at each start and exit,
 * so comparing that log with an expected list proves both the calls and their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/service_registry.hpp"
#include "support/fakes.hpp"

namespace orvane {
namespace {

using RecordingHost = testing::TestHost;

// Keeps a reference to the caller's log, so the tests declare the log before the registry and it
// outlives the services the registry owns.
class RecordingService : public Service {
public:
    RecordingService(std::string name, std::vector<std::string>& log, bool fails = false)
        : name_(std::move(name)), log_(log), fails_(fails)
    {
    }
    std::string_view name() const override { return name_; }
    Result<void> start(ServiceHost&) override
    {
        // Logged before the failure is returned, so a failed start still leaves a trace.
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

TEST(ServiceRegistry, StartsAndStopsInSlotOrderWhateverTheOrderOfAdding)
{
    std::vector<std::string> log;
    ServiceRegistry registry;
    // The services are added in the order store, instance, deep-link, which differs from the
    // expected start order; a registry that kept the order of adding would fail here.
    ASSERT_TRUE(registry.add(ServiceSlot::settings_store, std::make_unique<RecordingService>("store", log)));
    ASSERT_TRUE(registry.add(ServiceSlot::single_instance, std::make_unique<RecordingService>("instance", log)));
    ASSERT_TRUE(registry.add(ServiceSlot::deep_link, std::make_unique<RecordingService>("deep-link", log)));
    RecordingHost host;
    ASSERT_TRUE(registry.start_all(host));
    registry.exit_all();
    // Exit runs in the same order as start, not in reverse.
    const std::vector<std::string> expected{"start instance", "start deep-link", "start store",
                                            "exit instance",  "exit deep-link",  "exit store"};
    EXPECT_EQ(log, expected);
}

TEST(ServiceRegistry, RefusesASecondServiceInOneSlot)
{
    std::vector<std::string> log;
    ServiceRegistry registry;
    ASSERT_TRUE(registry.add(ServiceSlot::updater, std::make_unique<RecordingService>("a", log)));
    EXPECT_FALSE(registry.add(ServiceSlot::updater, std::make_unique<RecordingService>("b", log)));
}

TEST(ServiceRegistry, AFailedStartNamesTheServiceAndLaterOnesNeverStart)
{
    std::vector<std::string> log;
    ServiceRegistry registry;
    ASSERT_TRUE(registry.add(ServiceSlot::single_instance, std::make_unique<RecordingService>("instance", log)));
    ASSERT_TRUE(registry.add(ServiceSlot::http_client, std::make_unique<RecordingService>("http", log, true)));
    ASSERT_TRUE(registry.add(ServiceSlot::settings_store, std::make_unique<RecordingService>("store", log)));
    RecordingHost host;
    auto started = registry.start_all(host);
    ASSERT_FALSE(started);
    // The registry puts the service's name in front of its own message "broken".
    EXPECT_EQ(started.error().message, "service http: broken");
    registry.exit_all();
    // The failed http service gets no exit call, and neither does the store, which never started;
    // the instance service did start and must still be ended.
    const std::vector<std::string> expected{"start instance", "start http", "exit instance"};
    EXPECT_EQ(log, expected);
}

} // namespace
} // namespace orvane
