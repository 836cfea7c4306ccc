/*
 * Tests the key-value store and the service that opens stores for the page, with real files in a
 * temporary folder. Stores are given a file writer that records each write, so the tests can tell
 * when, how often and with what bytes a file was written. StoreTest drives single stores with real
 * timers and a small worker pool; SettingsStoreServiceTest sends page commands over the bridge and
 * pumps the host's main loop until the answer arrives. Counting the writes of delayed saves is
 * conclusive only after drain, which ends the timers and the workers in that order.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/details/os.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/build_settings.hpp"
#include "core/atomic_file.hpp"
#include "core/path_text.hpp"
#include "store/settings_store_service.hpp"
#include "store/store.hpp"
#include "support/fakes.hpp"
#include "support/temp_folder.hpp"

namespace orvane::store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// A std::string copy of the built-in address, so that it can be joined into the expected file
// texts.
const std::string default_url(build_settings::default_service_url);

// Every file write of the stores under test, as it happens.
class WriteLog {
public:
    // The time is taken after the inner writer has returned, so it marks the end of the write, not
    // its beginning.
    struct Write {
        Clock::time_point at;
        fs::path path;
        std::string bytes;
    };

    // Writes for real through `inner`, then records the write.
    FileWriter writer(FileWriter inner = atomic_file_writer())
    {
        // The returned function holds a pointer to this log, so the log must outlive every store
        // that was given the writer.
        return [this, inner = std::move(inner)](const fs::path& path, std::string_view bytes) {
            // Runs outside the lock, so a slow disk does not block readers of the log. The write
            // is recorded whatever the result, which means that failed writes count too.
            auto result = inner(path, bytes);
            {
                std::lock_guard lock(mutex_);
                writes_.push_back({Clock::now(), path, std::string(bytes)});
            }
            written_.notify_all();
            return result;
        };
    }

    // Returns false if fewer than count writes were recorded in time. More than count also
    // satisfies it, so a test that wants an exact number has to check that separately.
    bool wait_for(std::size_t count, Clock::duration timeout)
    {
        std::unique_lock lock(mutex_);
        return written_.wait_for(lock, timeout, [&] { return writes_.size() >= count; });
    }

    std::vector<Write> all()
    {
        // Hands out a copy made under the lock, because workers may still be adding writes while
        // the test looks at it.
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable written_;
    std::vector<Write> writes_;
};

// A path as the log writes it: quoted, its backslashes (on Windows) escaped.
std::string debug_form(const fs::path& path)
{
    return fmt::format("{:?}", path_to_utf8(path));
}

// Collects what the program logs while it lives.
class CapturedLog {
public:
    // Saves the program's logger first, then replaces it. The pattern "%v" leaves out time and
    // level, so that tests can compare the whole text with an exact string.
    CapturedLog() : previous_(spdlog::default_logger())
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        sink->set_pattern("%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink));
    }
    // Runs before the members are destroyed, so the default logger no longer points at text_ when
    // that stream goes away.
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    // Reads the stream without the sink's lock. Call it only when no other thread can still be
    // logging, for instance after drain.
    std::string text() const { return text_.str(); }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream text_;
};

class StoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Store> make_store(StoreSettings settings, std::string name = "store.json")
    {
        // Needs the worker pool, so it cannot be called after drain has reset it.
        return Store::create(folder / name, std::move(settings), *workers, timers, writes.writer());
    }

    // Waits until every delayed save has ended; no store may change afterwards.
    void drain()
    {
        // Timers come first because their tasks post to the workers: a pool destroyed earlier
        // would leave a late timer with nowhere to post. A timer still waiting after 10 s fails
        // the test.
        EXPECT_TRUE(timers.wait_until_idle(10s)) << "a delayed save still waits";
        workers.reset();
    }

    TempFolder folder;
    WriteLog writes;
    // Optional so that drain can destroy the pool in the middle of a test. The two threads are the
    // number the five waiting stores below have to exceed.
    std::optional<WorkerPool> workers{std::in_place, 2};
    testing::ThreadTimers timers; // gone before the workers, to which its tasks post
};

TEST_F(StoreTest, ABurstOfChangesIsWrittenOnceADelayAfterTheLastChange)
{
    auto store = make_store({.defaults = std::nullopt, .auto_save = 100ms});
    auto first = Clock::now();
    store->set("a", 1);
    std::this_thread::sleep_for(50ms);
    // Taken before the second set, so the measured gap can only come out longer than the real
    // delay, never shorter.
    auto second = Clock::now();
    store->set("b", "two");
    // With a gap of 100 ms or more the first change may already have been saved on its own, and
    // two writes would be correct. That run says nothing about bursts, so it is skipped.
    if (second - first >= 100ms)
        GTEST_SKIP() << "the machine stalled between the two changes; the burst did not happen";

    ASSERT_TRUE(writes.wait_for(1, 5s));
    // Lets a wrong second write, if one were scheduled, reach the log before the writes are
    // counted.
    drain();
    auto all = writes.all();
    ASSERT_EQ(all.size(), 1u);
    // Changes at about 0 and 50 ms must be written no earlier than about 150 ms. A wait that ran
    // from the first change would end near 100 ms, only 50 ms after the second.
    EXPECT_GE(all[0].at - second, 100ms) << "the second change restarts the wait";
    EXPECT_LT(all[0].at - second, 3s);
    EXPECT_EQ(all[0].bytes, "{\n  \"a\": 1,\n  \"b\": \"two\"\n}");
    EXPECT_EQ(read_text(folder / "store.json"), all[0].bytes);
}

TEST_F(StoreTest, ADelayedSaveWaitsWithoutHoldingAWorker)
{
    // More stores waiting for their saves than there are workers.
    std::vector<std::shared_ptr<Store>> stores;
    // Five waiting saves against two workers: if a save slept on a worker, both threads would be
    // taken and the task posted below could not run within its 5 s.
    for (int i = 0; i < 5; ++i) {
        stores.push_back(make_store({.defaults = std::nullopt, .auto_save = longest_page_auto_save_delay},
                                    "waiting-" + std::to_string(i) + ".json"));
        stores.back()->set("a", i);
    }
    std::mutex mutex;
    std::condition_variable ran_cv;
    bool ran = false;
    workers->post([&] {
        std::lock_guard lock(mutex);
        ran = true;
        ran_cv.notify_all();
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(ran_cv.wait_for(lock, 5s, [&] { return ran; })) << "the workers are all waiting for saves";
    // Released before the remaining checks, which do not need it. They confirm that the saves were
    // indeed still waiting while the task ran.
    lock.unlock();
    for (const auto& store : stores)
        EXPECT_TRUE(store->has_pending_save());
    EXPECT_TRUE(writes.all().empty());
}

TEST_F(StoreTest, AnExplicitSaveWritesAtOnceAndCancelsThePendingSave)
{
    auto store = make_store({.defaults = std::nullopt, .auto_save = 100ms});
    store->set("a", 1);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(writes.all().size(), 1u);
    // The explicit save takes over the pending one. drain then outlasts the 100 ms delay, and the
    // count below would show a second write.
    EXPECT_FALSE(store->has_pending_save());
    drain();
    EXPECT_EQ(writes.all().size(), 1u) << "no delayed second write";
}

TEST_F(StoreTest, OnlyChangesScheduleASave)
{
    auto store = make_store({.defaults = Entries{{"kept", true}}, .auto_save = 100ms});
    // Removing a missing key reports false and counts as no change. The reads after it must not
    // schedule a save either.
    EXPECT_FALSE(store->remove("missing"));
    EXPECT_EQ(store->get("missing"), std::nullopt);
    EXPECT_TRUE(store->has("kept"));
    (void)store->keys();
    (void)store->entries();
    store->reload(); // no file: nothing changes
    EXPECT_FALSE(store->has_pending_save());

    EXPECT_TRUE(store->remove("kept"));
    ASSERT_TRUE(writes.wait_for(1, 5s));
    drain();
    ASSERT_EQ(writes.all().size(), 1u);
    // The removed default does not come back on saving; only reset restores defaults.
    EXPECT_EQ(writes.all()[0].bytes, "{}");
}

TEST_F(StoreTest, TheAutoSaveDelayDecidesWhenAChangeIsWritten)
{
    // A delay of zero saves inside set itself, on the calling thread's time, so the write can be
    // counted without waiting.
    auto at_once = make_store({.defaults = std::nullopt, .auto_save = 0ms}, "at-once.json");
    at_once->set("a", 1);
    EXPECT_EQ(writes.all().size(), 1u) << "written before set returns";

    // Without a delay nothing is saved unless save is called, not even after clear and reset. The
    // count stays at the one write of the other store.
    auto never = make_store({.defaults = std::nullopt, .auto_save = std::nullopt}, "never.json");
    never->set("a", 1);
    never->clear();
    never->reset();
    drain();
    EXPECT_EQ(writes.all().size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "never.json"));
}

TEST_F(StoreTest, ResetLeavesExactlyTheDefaults)
{
    write_text(folder / "store.json", R"({"baseURL": "https://other.example", "oidc.a": "1", "oidc.b": "2",
                                          "oidc.c": "3"})");
    auto store = make_store({.defaults = Entries{{"baseURL", default_url}}, .auto_save = std::nullopt});
    store->reload();
    EXPECT_EQ(store->get("baseURL"), "https://other.example") << "the file wins over the default";
    // Four entries: the file's baseURL takes the place of the default instead of adding to it, and
    // the three others come on top.
    EXPECT_EQ(store->length(), 4u);

    store->reset();
    // Everything read from the file is gone, and baseURL has its default value again rather than
    // the file's.
    EXPECT_EQ(store->entries(), (Entries{{"baseURL", default_url}}));
    ASSERT_TRUE(store->save());
    EXPECT_EQ(read_text(folder / "store.json"), "{\n  \"baseURL\": \"" + default_url + "\"\n}");

    auto without_defaults = make_store({.defaults = std::nullopt, .auto_save = std::nullopt}, "plain.json");
    without_defaults->set("a", 1);
    without_defaults->reset();
    EXPECT_EQ(without_defaults->length(), 0u);
    ASSERT_TRUE(without_defaults->save());
    EXPECT_EQ(read_text(folder / "plain.json"), "{}");
}

TEST_F(StoreTest, AFileThatIsNoJsonObjectKeepsTheDefaultsAndIsReplacedByTheNextSave)
{
    const std::string saved_defaults = "{\n  \"baseURL\": \"" + default_url + "\"\n}";
    // The cases are a cut-off object, an empty file, two valid JSON values that are no objects,
    // two objects in a row, and last no file at all. An empty text and a missing value are
    // different cases here.
    for (std::optional<std::string> content :
         {std::optional<std::string>("{"), std::optional<std::string>(""), std::optional<std::string>("[1, 2]"),
          std::optional<std::string>("\"text\""), std::optional<std::string>("{} {}"),
          std::optional<std::string>()}) {
        SCOPED_TRACE(content.value_or("(no file)"));
        // Each round ends by saving store.json, so it is removed first; otherwise the last case
        // would find the file of the round before. In the first round there is nothing to remove,
        // which is no error.
        fs::remove(folder / "store.json");
        if (content)
            write_text(folder / "store.json", *content);
        auto store = make_store({.defaults = Entries{{"baseURL", default_url}}, .auto_save = std::nullopt});
        store->reload();
        EXPECT_EQ(store->entries(), (Entries{{"baseURL", default_url}}));
        ASSERT_TRUE(store->save());
        EXPECT_EQ(read_text(folder / "store.json"), saved_defaults);
    }
}

TEST_F(StoreTest, ReloadLaysTheFileOverTheEntries)
{
    auto store = make_store({.defaults = std::nullopt, .auto_save = std::nullopt});
    store->set("only-in-memory", 1);
    store->set("both", "memory");
    write_text(folder / "store.json", R"({"both": "file", "only-in-file": [true]})");
    store->reload();
    // The file wins for a key that both sides have, and entries found only in memory survive.
    // Reloading is a merge, not a replacement.
    EXPECT_EQ(store->entries(), (Entries{{"only-in-memory", 1}, {"both", "file"}, {"only-in-file", {true}}}));
}

TEST_F(StoreTest, WritesTheExactFileText)
{
    auto store = make_store({.defaults = std::nullopt, .auto_save = std::nullopt});
    store->set("nested", Json::parse(R"({"list": [1, {"empty": {}}, []], "none": null, "x": 1.5})"));
    store->set("text", "Grüße aus Köln – \"quoted\" \\ / \t\n\u0001");
    store->set("empty", Json::object());
    ASSERT_TRUE(store->save());
    EXPECT_EQ(read_text(folder / "store.json"),
              "{\n"
              "  \"empty\": {},\n"
              "  \"nested\": {\n"
              "    \"list\": [\n"
              "      1,\n"
              "      {\n"
              "        \"empty\": {}\n"
              "      },\n"
              "      []\n"
              "    ],\n"
              "    \"none\": null,\n"
              "    \"x\": 1.5\n"
              "  },\n"
              "  \"text\": \"Grüße aus Köln – \\\"quoted\\\" \\\\ / \\t\\n\\u0001\"\n"
              "}");
}

TEST_F(StoreTest, AFailedDelayedSaveIsLoggedWithThePathAndTheError)
{
    CapturedLog log;
    // The inner writer fails on every call, yet WriteLog still records the attempt, and that is
    // what the wait below relies on.
    auto store = Store::create(folder / "store.json", {.defaults = std::nullopt, .auto_save = 10ms}, *workers,
                               timers, writes.writer([](const fs::path&, std::string_view) -> Result<void> {
                                   return fail(ErrorKind::io, "disk \"full\"");
                               }));
    store->set("a", 1);
    ASSERT_TRUE(writes.wait_for(1, 5s));
    // The attempt is recorded before the writer returns, so the store logs the failure only after
    // wait_for may have woken. Once the workers are gone the message is complete.
    drain();
    EXPECT_EQ(log.text(), "failed to save store " + debug_form(folder / "store.json") +
                              " with error \"disk \\\"full\\\"\"" + spdlog::details::os::default_eol);
}

// --- the service: registry, setup hook, exit, page operations -------------------------

class SettingsStoreServiceTest : public ::testing::Test {
protected:
    // The members exist by the time this body runs, so the service can be started with the host
    // here. Declared after the host, the service is also destroyed before it.
    SettingsStoreServiceTest() { EXPECT_TRUE(service.start(host)); }

    // Returns nothing if no answer came within 5 s; an answer that carries an error is still an
    // answer. Tests therefore check the optional first and then what it holds.
    std::optional<bridge::Answer> call(std::string command, Json args)
    {
        std::optional<bridge::Answer> result;
        host.bridge().call(bridge::Call{std::move(command), std::move(args), "tarnwell://localhost/"}, page,
                           [&](bridge::Answer answer) { result = std::move(answer); });
        for (auto deadline = Clock::now() + 5s; !result && Clock::now() < deadline;) {
            // Answers need the main loop, which nothing else runs in this test. It is pumped on
            // the test's thread until the callback has filled result, with a pause of 1 ms between
            // empty rounds.
            host.main_loop_.run_all();
            if (!result)
                std::this_thread::sleep_for(1ms);
        }
        return result;
    }

    // The JSON answer of a call that must succeed.
    Json ok(std::string command, Json args)
    {
        auto got = call(command, std::move(args));
        if (!got)
            ADD_FAILURE() << command << " got no answer";
        else if (!*got)
            ADD_FAILURE() << command << " failed: " << got->error().message;
        else
            return std::get<Json>(**got);
        // A failed call gives a null value and lets the test go on. Comparing it with nullptr
        // would succeed, so the failure shows only through ADD_FAILURE above.
        return Json();
    }

    TempFolder folder;
    WriteLog writes;
    testing::TestHost host;
    // Both dependencies are replaced: the data folder is the temporary one, and writes go to the
    // real files but are recorded.
    SettingsStoreService service{[this] { return Result<fs::path>(folder.path()); }, writes.writer()};
    std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
};

TEST_F(SettingsStoreServiceTest, TheStartupStoreAddsTheDefaultToTheSignInEntriesOfTheFile)
{
    write_text(folder / "store.json", R"({"oidc.access_token": "t", "oidc.nonce": "n"})");
    auto handle = open_startup_store(service);
    ASSERT_TRUE(handle);
    // The file lacked baseURL, so opening adds the default and writes the file once, with the
    // sign-in entries intact.
    EXPECT_EQ(writes.all().size(), 1u) << "saved at once";
    EXPECT_EQ(read_text(folder / "store.json"), "{\n"
                                                "  \"baseURL\": \"" + default_url + "\",\n"
                                                "  \"oidc.access_token\": \"t\",\n"
                                                "  \"oidc.nonce\": \"n\"\n"
                                                "}");
    EXPECT_EQ(service.find("store.json"), handle);
    EXPECT_EQ(service.find((folder / "store.json").string()), handle) << "paths are compared after resolution";
}

TEST_F(SettingsStoreServiceTest, TheStartupStoreRemovesTemporaryFilesThatACrashLeftBesideIt)
{
    write_text(folder / "store.json", R"({"oidc.access_token": "t"})");
    // Leftovers are matched by the name of their own store: ".store.json." followed by a suffix is
    // removed, while the same suffix after ".other.json." stays. The entries come from store.json
    // and not from the half-written copy.
    write_text(folder / ".store.json.Ab12Cd", R"({"oidc.access_token": "half writ)");
    write_text(folder / ".other.json.Ab12Cd", "another store's");
    auto handle = open_startup_store(service);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(fs::exists(folder / ".store.json.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / ".other.json.Ab12Cd"));
    EXPECT_EQ(service.store(*handle)->get("oidc.access_token"), Json("t"));
}

TEST_F(SettingsStoreServiceTest, TheStartupStoreFailsWithoutADataFolder)
{
    // The host's folders: the test host has none, as a desktop without HOME.
    SettingsStoreService homeless;
    testing::TestHost other_host;
    ASSERT_TRUE(homeless.start(other_host));
    auto handle = open_startup_store(homeless);
    ASSERT_FALSE(handle);
    EXPECT_NE(handle.error().message.find("cannot be determined"), std::string::npos);
}

TEST_F(SettingsStoreServiceTest, StorePathsStayInsideTheDataFolder)
{
    // Dots are resolved before the check, so "sub/../store.json" is the same store as "store.json"
    // although no folder "sub" exists. An absolute path is accepted if it lies inside the folder.
    EXPECT_EQ(service.resolve("store.json"), folder / "store.json");
    EXPECT_EQ(service.resolve("sub/../store.json"), folder / "store.json");
    EXPECT_EQ(service.resolve((folder / "a/b.json").string()), folder / "a/b.json");
    // Refused are paths that leave the folder, paths that name no file, such as "sub/", and the
    // folder itself.
    const std::vector<std::string> outside_paths = {"", ".", "sub/", "../store.json", "a/../../store.json",
                                                    "/etc/passwd", folder.path().string()};
    for (const std::string& outside : outside_paths) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(service.resolve(outside));
        auto refused = call("store:open", {{"path", outside}});
        // The page must get an answer, and that answer must be an error; a call left unanswered
        // would be a different failure.
        ASSERT_TRUE(refused);
        EXPECT_FALSE(*refused);
    }
}

TEST_F(SettingsStoreServiceTest, ExitSavesEveryStoreAndGoesOnAfterAFailure)
{
    SettingsStoreService service_with_a_bad_disk(
        [this] { return Result<fs::path>(folder.path()); },
        writes.writer([](const fs::path& path, std::string_view bytes) -> Result<void> {
            // Only a.json fails. The other stores go through the real atomic writer, so b.json can
            // be read back below.
            if (path.filename() == "a.json")
                return fail(ErrorKind::io, "read-only");
            return write_file_atomically(path, bytes);
        }));
    testing::TestHost other_host;
    ASSERT_TRUE(service_with_a_bad_disk.start(other_host));
    // No delay and no change after opening, so the writes counted below come from on_exit alone.
    // It saves every open store, not just those with a save waiting.
    OpenOptions manual{.settings = {.defaults = Entries{{"k", "v"}}, .auto_save = std::nullopt}};
    ASSERT_TRUE(service_with_a_bad_disk.open("a.json", manual));
    ASSERT_TRUE(service_with_a_bad_disk.open("b.json", manual));

    CapturedLog log;
    service_with_a_bad_disk.on_exit();
    // Two attempts, of which the one for a.json failed and was recorded all the same.
    EXPECT_EQ(writes.all().size(), 2u);
    EXPECT_EQ(read_text(folder / "b.json"), "{\n  \"k\": \"v\"\n}");
    EXPECT_EQ(log.text(),
              "failed to save store " + debug_form(folder / "a.json") + " with error \"read-only\"" +
                  spdlog::details::os::default_eol);
}

TEST_F(SettingsStoreServiceTest, ExitSavesAStoreThatThePageClosedWhileItsSaveWaited)
{
    // With a delay of 60 s the save cannot happen by itself during the test, so a file on disk
    // must come from on_exit.
    Json handle = ok("store:open", {{"path", "closed.json"}, {"options", {{"autoSave", 60000}}}});
    ok("store:set", {{"rid", handle}, {"key", "last"}, {"value", "change"}});
    // Closing takes the handle from the page but must not lose the change: the service has to keep
    // the store until its waiting save is written.
    ASSERT_TRUE(host.bridge().app_handles().close(handle.get<bridge::Handle>()));
    EXPECT_TRUE(writes.all().empty());

    service.on_exit();
    EXPECT_EQ(read_text(folder / "closed.json"), "{\n  \"last\": \"change\"\n}");
}

TEST_F(SettingsStoreServiceTest, PageOperations)
{
    // With autoSave false every write in this test comes from the explicit store:save, which makes
    // the empty log further down meaningful.
    Json open_args = {{"path", "store.json"}, {"options", {{"autoSave", false}}}};
    Json handle = ok("store:open", open_args);
    ASSERT_TRUE(handle.is_number_unsigned());
    EXPECT_EQ(ok("store:open", open_args), handle) << "an open store is found again";
    EXPECT_EQ(ok("store:find", {{"path", "store.json"}}), handle);
    // A path that is not open answers null rather than an error, and finding does not open it.
    EXPECT_EQ(ok("store:find", {{"path", "other.json"}}), nullptr);

    // The answer is a pair of value and presence, so a key stored with null can be told from a
    // missing one.
    EXPECT_EQ(ok("store:get", {{"rid", handle}, {"key", "missing"}}), Json::parse("[null, false]"));
    EXPECT_EQ(ok("store:set", {{"rid", handle}, {"key", "baseURL"}, {"value", "https://a.example"}}), nullptr);
    EXPECT_EQ(ok("store:set", {{"rid", handle}, {"key", "oidc.nonce"}, {"value", {{"n", 1}}}}), nullptr);
    EXPECT_EQ(ok("store:get", {{"rid", handle}, {"key", "baseURL"}}), Json::parse(R"(["https://a.example", true])"));
    EXPECT_EQ(ok("store:has", {{"rid", handle}, {"key", "oidc.nonce"}}), true);
    EXPECT_EQ(ok("store:keys", {{"rid", handle}}), Json::parse(R"(["baseURL", "oidc.nonce"])"));
    EXPECT_EQ(ok("store:values", {{"rid", handle}}), Json::parse(R"(["https://a.example", {"n": 1}])"));
    EXPECT_EQ(ok("store:entries", {{"rid", handle}}),
              Json::parse(R"([["baseURL", "https://a.example"], ["oidc.nonce", {"n": 1}]])"));
    EXPECT_EQ(ok("store:length", {{"rid", handle}}), 2);
    // The answer says whether the key was there: true the first time, false when it is deleted
    // again.
    EXPECT_EQ(ok("store:delete", {{"rid", handle}, {"key", "oidc.nonce"}}), true);
    EXPECT_EQ(ok("store:delete", {{"rid", handle}, {"key", "oidc.nonce"}}), false);
    EXPECT_TRUE(writes.all().empty()) << "autoSave false";

    EXPECT_EQ(ok("store:save", {{"rid", handle}}), nullptr);
    EXPECT_EQ(read_text(folder / "store.json"), "{\n  \"baseURL\": \"https://a.example\"\n}");
    write_text(folder / "store.json", R"({"from-file": 1})");
    EXPECT_EQ(ok("store:reload", {{"rid", handle}}), nullptr);
    // The reload adds "from-file" to the baseURL still in memory, which makes two entries.
    EXPECT_EQ(ok("store:length", {{"rid", handle}}), 2);
    EXPECT_EQ(ok("store:clear", {{"rid", handle}}), nullptr);
    EXPECT_EQ(ok("store:reset", {{"rid", handle}}), nullptr);
    EXPECT_EQ(ok("store:entries", {{"rid", handle}}), Json::array());

    // Arguments that do not decode: see ArgumentRefusals.
    auto unknown = call("store:get", {{"rid", 999999}, {"key", "k"}});
    // Checks for an answer before looking into it, then requires that it is an error, so that the
    // message below may be read.
    ASSERT_TRUE(unknown && !*unknown);
    EXPECT_EQ(unknown->error().message, "store resource id 999999 not found");
}

TEST_F(SettingsStoreServiceTest, StoresWaitingForTheirSavesLeaveTheWorkersToThePage)
{
    // The test host has four workers; each of these stores waits the longest delay the page
    // may ask for.
    std::vector<Json> handles;
    // Six waiting stores against four workers: if waiting held a thread, no worker would be left
    // for the page's next call.
    for (int i = 0; i < 6; ++i) {
        Json handle = ok("store:open", {{"path", "slow-" + std::to_string(i) + ".json"},
                                        {"options", {{"autoSave", longest_page_auto_save_delay.count()}}}});
        ok("store:set", {{"rid", handle}, {"key", "a"}, {"value", i}});
        handles.push_back(handle);
    }
    auto started = Clock::now();
    // The first store was set to 0, hence the pair of 0 and true. call gives up after 5 s, so a
    // blocked pool shows as a missing answer.
    EXPECT_EQ(ok("store:get", {{"rid", handles.front()}, {"key", "a"}}), Json::parse("[0, true]"));
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_TRUE(writes.all().empty()) << "every save still waits for its time";
}

TEST_F(SettingsStoreServiceTest, AnExplicitSaveReportsItsErrorToThePage)
{
    Json handle = ok("store:open", {{"path", "sub/store.json"}, {"options", {{"autoSave", false}}}});
    // Put there after the store was opened. Saving has to create the folder "sub" first, and a
    // plain file of that name makes this impossible.
    write_text(folder / "sub", "a file where the folder should be");
    auto refused = call("store:save", {{"rid", handle}});
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_NE(refused->error().message.find("cannot create folder"), std::string::npos) << refused->error().message;
}

TEST_F(SettingsStoreServiceTest, AClosedStoreLeavesTheRegistryAndOpensAfreshFromItsFile)
{
    Json handle = ok("store:open", {{"path", "store.json"}}); // default: saved 100 ms after a change
    ok("store:set", {{"rid", handle}, {"key", "kept"}, {"value", 1}});
    ASSERT_TRUE(host.bridge().app_handles().close(handle.get<bridge::Handle>())); // as "resources:close" does

    EXPECT_EQ(ok("store:find", {{"path", "store.json"}}), nullptr);
    // Opened while the closed store may still have its change waiting. That save has to be written
    // before the file is read, or the new store would miss "kept" and later overwrite it.
    Json reopened = ok("store:open", {{"path", "store.json"}});
    // Handles are not reused, so a page that still holds the old one gets an error and not
    // somebody else's store.
    EXPECT_NE(reopened, handle);
    EXPECT_EQ(ok("store:get", {{"rid", reopened}, {"key", "kept"}}), Json::parse("[1, true]"))
        << "the pending save of the closed store reached the file first";
    EXPECT_FALSE(*call("store:get", {{"rid", handle}, {"key", "kept"}}));
}

TEST_F(SettingsStoreServiceTest, CreateNewDropsTheOpenStoreAndIgnoresTheFile)
{
    write_text(folder / "store.json", R"({"from-file": 1})");
    Json handle = ok("store:open", {{"path", "store.json"}});
    EXPECT_EQ(ok("store:length", {{"rid", handle}}), 1);
    ok("store:set", {{"rid", handle}, {"key", "dropped"}, {"value", true}});
    // Holds its own reference to the store, so that its state can be inspected after the service
    // has let it go.
    auto dropped = service.store(handle.get<bridge::Handle>());
    ASSERT_TRUE(dropped && dropped->has_pending_save());

    // createNew starts empty although the file has an entry, and takes the path over from the open
    // store, whose handle stops working.
    Json fresh = ok("store:open", {{"path", "store.json"}, {"options", {{"createNew", true}, {"autoSave", 0}}}});
    EXPECT_NE(fresh, handle);
    EXPECT_EQ(ok("store:find", {{"path", "store.json"}}), fresh);
    EXPECT_EQ(ok("store:length", {{"rid", fresh}}), 0);
    EXPECT_FALSE(*call("store:length", {{"rid", handle}}));
    ok("store:set", {{"rid", fresh}, {"key", "new"}, {"value", 2}});
    EXPECT_EQ(read_text(folder / "store.json"), "{\n  \"new\": 2\n}") << "autoSave 0 writes at once";
    EXPECT_FALSE(dropped->has_pending_save()) << "the dropped store never writes over its successor's file";
    // The single write is the new store's. The change marked "dropped" was discarded with its
    // store and not saved first, unlike after an ordinary close.
    EXPECT_EQ(writes.all().size(), 1u);
}

} // namespace
} // namespace orvane::store
