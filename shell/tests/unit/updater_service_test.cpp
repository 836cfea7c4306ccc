/*
 * Drives the updater service the way the page does, through named bridge operations, with
 * downloads from a local HTTPS server and signatures made by the minisign tool. A test publishes a
 * release and its manifest, calls updater:check for a handle, passes that handle to download and
 * install, and then looks at the answer, the events sent to the page and the files on disk. The
 * suite shares the server and the key pair, while host, service, page and program folder are new
 * for each test. Answers arrive through the host's main loop, which the tests must run themselves.
 */
#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/fakes.hpp"
#include "support/https_test_server.hpp"
#include "support/temp_folder.hpp"
#include "support/windows_images.hpp"
#include "updater/updater_service.hpp"

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Passed as onEvent in the calls that download; events() uses it to pick the updater's events out
// of the messages sent to the page.
constexpr std::uint32_t channel = 7;
// Content that no release here has, so comparing the program file with it shows whether an install
// touched the file.
const std::string old_program = "the installed program, before the update";

std::string base64(std::string_view bytes)
{
    // The length libsodium reports includes a terminating NUL: three bytes give 5, of which 4 are
    // text. The string is made that long for the call and shortened afterwards.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

// The command goes through the shell, so arguments need their own quoting. A failing command
// throws, which keeps a test from going on with missing keys or signatures.
void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A ZIP archive made by libzip holding one file.
std::string zip_with(const std::string& name, const std::string& contents)
{
    // The folder lives only as long as this call, so the archive is read back into memory before
    // returning.
    testing::TempFolder folder;
    const auto path = folder.path() / "release.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The final 0 tells libzip not to free the buffer. It reads the bytes when the archive is
    // closed, so contents must stay alive until then.
    zip_source_t* source = archive ? zip_source_buffer(archive, contents.data(), contents.size(), 0) : nullptr;
    // Closing is what writes the archive to disk, so its result has to be checked before the file
    // is read.
    if (!source || zip_file_add(archive, name.c_str(), source, 0) < 0 || zip_close(archive) != 0)
        throw std::runtime_error("cannot write a ZIP archive");
    return *read_text(path);
}

// What the manifest offers: the release's address on the test server and its version, and
// what the release's signature says it is (its trusted comment; empty: the offered release).
struct Release {
    // The last part of the path does double duty: it names the file that is written for the server
    // and it is the file name in the default trusted comment.
    std::string path;
    std::string version;
    std::string signed_as;
};

const Release release_253{"/files/release", "2.5.3", ""};

// The HTTPS test server publishes manifests and releases signed by the real minisign with a
// key pair made for the suite; the service runs behind the program's bridge.
class UpdaterServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new testing::TempFolder();
        server_ = new testing::TestServer(folder_->path());
        // The options given to the service name no certificate authority, so the test server's own
        // is supplied through this variable, replacing any value the environment already has.
        setenv("CURL_CA_BUNDLE", server_->authority().c_str(), 1);
        // The -W option creates the secret key without a password, so that neither this command
        // nor the later signing waits for input.
        run("minisign -G -W -p " + (folder_->path() / "release.pub").string() + " -s " +
            (folder_->path() / "release.key").string() + " >/dev/null");
    }

    static void TearDownTestSuite()
    {
        // The server goes first because it was built on the folder's path.
        delete server_;
        delete folder_;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server_->running()) << "the HTTPS test server did not start";
        host.config_.version = {2, 5, 2};
        // The configured key is the base64 form of the complete public key file, its comment line
        // included, not just of the key line in it.
        host.config_.updater = {{server_->url("/files/update.json")}, base64(*read_text(folder_->path() / "release.pub"))};
        // The program to be replaced is a file in a folder of its own, so installs never touch the
        // running test binary and leftovers beside it are easy to see.
        host.program_file_ = program_folder.path() / "tarnwell-orvane";
        write_text(host.program_file_, old_program);
        ASSERT_TRUE(service.start(host));
    }

    // Publishes `served` as the release, with the signature of `signed_bytes`.
    static void publish_release(std::string_view served, std::string_view signed_bytes, const Release& release = release_253)
    {
        const auto files = folder_->path() / "files";
        const std::string file_name = release.path.substr(release.path.rfind('/') + 1);
        // Without an explicit comment the signature names the offered release. For /files/release
        // and 2.5.3 that gives "tarnwell-orvane 2.5.3 release", the text the service demands
        // before it downloads.
        const std::string comment =
            release.signed_as.empty() ? "tarnwell-orvane " + release.version + " " + file_name : release.signed_as;
        const auto signed_file = folder_->path() / "signed";
        write_text(signed_file, signed_bytes);
        // The trusted comment stands in single quotes for the shell, so signed_as must not contain
        // one.
        run("minisign -S -s " + (folder_->path() / "release.key").string() + " -m " + signed_file.string() + " -t '" +
            comment + "' >/dev/null");
        // The tool puts the signature next to the signed file, with .minisig added to its name.
        // The manifest carries that whole file in base64.
        const std::string signature = base64(*read_text(folder_->path() / "signed.minisig"));
        write_text(files / file_name, served);
        const Json manifest = {{"version", release.version},
                               {"notes", "Bessere Karte"},
                               {"pub_date", "2026-12-17T06:15:00Z"},
                               {"url", server_->url(release.path)},
                               {"signature", signature}};
        write_text(files / "update.json", manifest.dump());
    }

    // An existing executable of this system serves as the release, because an install requires a
    // recognised format.
    static std::string program_of_this_machine() { return *read_text("/bin/true"); }

    // Calls an operation as the page would and waits, bounded, for its answer.
    bridge::Answer call(const std::string& command, Json args) { return call_on(host, command, std::move(args)); }

    bridge::Answer call_on(testing::TestHost& on, const std::string& command, Json args)
    {
        // The answer is stored from a callback that runs later, so the empty optional doubles as
        // the sign that nothing has arrived yet.
        std::optional<bridge::Answer> result;
        on.bridge().call(bridge::Call{command, std::move(args), "tarnwell://localhost/12/alarm"}, page,
                         [&](bridge::Answer answer) { result = std::move(answer); });
        for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             !result && std::chrono::steady_clock::now() < give_up;) {
            // The test thread plays the part of the main loop. Without this call an answer posted
            // there would never be delivered, and the short sleep below keeps the wait from using
            // a full core.
            on.main_loop_.run_all();
            if (!result)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!result)
            throw std::runtime_error(command + " did not answer in time");
        // Runs what was queued along with the answer or after it, so that effects such as an exit
        // request are visible to the caller.
        on.main_loop_.run_all();
        return std::move(*result);
    }

    // The update handle of a successful check.
    std::uint32_t check_rid()
    {
        // Reports failure by throwing, since the fatal assertions of GoogleTest work only in
        // functions that return void.
        auto checked = call("updater:check", Json::object());
        if (!checked)
            throw std::runtime_error(checked.error().message);
        return std::get<Json>(*checked)["rid"].get<std::uint32_t>();
    }

    // Returns everything sent since the test began, not just the last operation's events. Tests
    // that make several calls therefore note the size beforehand and compare.
    std::vector<Json> events()
    {
        std::vector<Json> sent;
        for (auto& [callback, payload] : page->messages())
            if (callback == channel)
                sent.push_back(std::get<Json>(payload));
        return sent;
    }

    // The order of a directory listing is not defined; the tests compare the result with lists of
    // a single name.
    std::vector<fs::path> files_in(const fs::path& folder)
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename());
        return found;
    }

    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::TestServer* server_ = nullptr;
    // The order of these members matters. The record's path is taken from data_folder and is then
    // passed to the service, so both must be declared earlier; and since destruction runs
    // backwards, the service is gone before the host it was started on.
    testing::TempFolder program_folder;
    testing::TempFolder data_folder;
    const fs::path hand_over_record = data_folder.path() / "update-hand-over.json";
    testing::TestHost host;
    UpdaterService service{UpdaterOptions{nullptr, hand_over_record}};
    std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
};

TEST_F(UpdaterServiceTest, DescribesTheFoundUpdateAndReportsTheDownloadInOrder)
{
    const std::string program = program_of_this_machine();
    publish_release(program, program);

    auto checked = call("updater:check", Json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    const Json description = std::get<Json>(*checked);
    EXPECT_EQ(description["currentVersion"], "2.5.2");
    EXPECT_EQ(description["version"], "2.5.3");
    EXPECT_EQ(description["date"], "2026-12-17T06:15:00Z");
    EXPECT_EQ(description["body"], "Bessere Karte");
    EXPECT_EQ(description["rawJson"]["notes"], "Bessere Karte");

    // Download and install are separate here: the download answers with a second handle for the
    // received bytes, and install needs that one as well as the update's.
    auto downloaded = call("updater:download", {{"rid", description["rid"]}, {"onEvent", channel}});
    ASSERT_TRUE(downloaded) << downloaded.error().message;
    const auto sent = events();
    // The shortest valid sequence is Started, one Progress and Finished.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", program.size()}}}}));
    EXPECT_EQ(sent.back(), (Json{{"event", "Finished"}}));
    std::size_t received = 0;
    // Skips the first and the last event, so everything between them must be progress. How the
    // body is split is left open; only the sum of the chunks has to match.
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        EXPECT_EQ(sent[i]["event"], "Progress");
        received += sent[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, program.size());

    auto installed = call("updater:install", {{"updateRid", description["rid"]}, {"bytesRid", std::get<Json>(*downloaded)}});
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read_text(host.program_file_), program);
    EXPECT_EQ(host.exits, 0) << "the program goes on after replacing its file";
}

TEST_F(UpdaterServiceTest, ADownloadThatFailsWritesNothing)
{
    const std::string program = program_of_this_machine();
    std::string tampered = program;
    // Flips one bit in the middle and leaves the length alone, so the size gives nothing away and
    // the signature check has to notice.
    tampered[tampered.size() / 2] ^= 0x01;
    const struct {
        const char* name;
        std::string served;
        Release release;
        const char* error;
        bool body_ends; // whether the page hears "Finished"
    } cases[] = {
        {"one byte changed", tampered, release_253, "the signature does not match the downloaded file", true},
        {"a body shorter than announced", program, {"/truncated", "2.5.3", ""}, "transfer closed", false},
        {"an error status", program, {"/status/404", "2.5.3", ""}, "Download request failed with status: 404", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The signature is made for the intact program in each row; only what the server delivers
        // goes wrong. Finished marks the end of the body, not a successful check, so the page
        // hears it for the changed byte but not for a truncated body or an error status.
        publish_release(c.served, program, c.release);
        const auto rid = check_rid();
        const auto heard_before = events().size();
        auto installed = call("updater:download_and_install", {{"rid", rid}, {"onEvent", channel}});
        ASSERT_FALSE(installed);
        EXPECT_NE(installed.error().message.find(c.error), std::string::npos) << installed.error().message;
        EXPECT_EQ(read_text(host.program_file_), old_program);
        // The program's file must be alone in its folder, so a failed download may not leave a
        // partial file beside it.
        EXPECT_EQ(files_in(program_folder.path()), std::vector<fs::path>{"tarnwell-orvane"});
        const auto sent = events();
        // Events of earlier rows are still in the list. Requiring new ones keeps an old Finished
        // from counting, and also guarantees that back() is not called on an empty list.
        const bool finished = sent.size() > heard_before && sent.back() == Json{{"event", "Finished"}};
        EXPECT_EQ(finished, c.body_ends);
    }
}

// Runs the call as an unprivileged user when the test runs as root, whom no folder's
// permissions stop.
class UnprivilegedScope {
public:
    UnprivilegedScope()
    {
        // Changes only the effective user id. The real one stays root, which is what allows the
        // destructor to switch back.
        if (geteuid() == 0 && seteuid(65534) != 0)
            throw std::runtime_error("cannot drop privileges");
    }
    // Asks for the real user id, because the effective one no longer shows that the test was
    // started as root.
    ~UnprivilegedScope()
    {
        // Every later test would run unprivileged: better to stop the run here.
        if (getuid() == 0 && seteuid(0) != 0)
            std::abort();
    }
};

TEST_F(UpdaterServiceTest, AProgramFileTheUserCannotReplaceStaysAsItWas)
{
    const std::string program = program_of_this_machine();
    publish_release(program, program);
    const auto rid = check_rid();
    auto downloaded = call("updater:download", {{"rid", rid}, {"onEvent", channel}});
    ASSERT_TRUE(downloaded) << downloaded.error().message;
    // Replacing a file by creating or renaming another needs write permission on its folder, not
    // on the file. The download is finished by now, so the install is the only step that meets the
    // read-only folder.
    chmod(program_folder.path().c_str(), 0555);

    // The lambda limits the reduced rights to this one call, so they are restored before the
    // permissions are changed back and the results are read.
    bridge::Answer installed = [&] {
        UnprivilegedScope unprivileged;
        return call("updater:install", {{"updateRid", rid}, {"bytesRid", std::get<Json>(*downloaded)}});
    }();
    // Makes the folder writable again so that its contents can be removed at the end of the test.
    chmod(program_folder.path().c_str(), 0700);

    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().message.find("cannot replace the program"), std::string::npos)
        << installed.error().message;
    EXPECT_NE(installed.error().message.find("Permission denied"), std::string::npos) << installed.error().message;
    EXPECT_EQ(read_text(host.program_file_), old_program);
    EXPECT_EQ(files_in(program_folder.path()), std::vector<fs::path>{"tarnwell-orvane"});
}

TEST_F(UpdaterServiceTest, ADebianPackageGoesToTheDesktopsInstallerAndTheProgramEnds)
{
    const std::string package = *read_text(ORVANE_UPDATE_FIXTURES "/package.deb");
    publish_release(package, package);
    // Temporary files are redirected into an empty folder, where the test can see whether the
    // service wrote anything.
    testing::TempFolder temporary;
    const char* saved_tmpdir = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the text that getenv returned. After that,
    // the pointer serves only to tell an unset variable from an empty one.
    const std::string restore = saved_tmpdir ? saved_tmpdir : "";
    setenv("TMPDIR", temporary.path().c_str(), 1);
    const struct {
        const char* name;
        bool installer_set_up;
    } cases[] = {{"no installer for Debian packages", false}, {"an installer", true}};
    // The order of the rows counts: they share one host, and a registered installer stays
    // registered. The case without one has to come first, while the exit count and the list of
    // opened files are still empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installer_set_up)
            host.file_handlers_.programs["application/vnd.debian.binary-package"] = "Software";
        auto installed = call("updater:download_and_install", {{"rid", check_rid()}, {"onEvent", channel}});
        EXPECT_EQ(installed.has_value(), c.installer_set_up);
        EXPECT_EQ(host.exits, c.installer_set_up ? 1 : 0);
        EXPECT_EQ(host.file_handlers_.opened.size(), c.installer_set_up ? 1u : 0u);
        if (!c.installer_set_up) {
            EXPECT_NE(installed.error().message.find("Debian packages"), std::string::npos);
            EXPECT_TRUE(fs::is_empty(temporary.path())) << "nothing is written without an installer";
        } else {
            EXPECT_EQ(read_text(host.file_handlers_.opened.front()), package);
            // The package must lie in a folder that only its owner can enter, so no other user can
            // exchange it before the installer reads it.
            EXPECT_EQ(fs::status(host.file_handlers_.opened.front().parent_path()).permissions() & fs::perms::all,
                      fs::perms::owner_all);
        }
    }
    // Puts the variable back exactly as found, including the case where it was not set, since
    // later tests run in the same process.
    if (saved_tmpdir)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(read_text(host.program_file_), old_program);
}

// The manifest is not signed: only the signature's trusted comment says which release the
// bytes are. An older signed release offered as a newer one is refused before its download.
TEST_F(UpdaterServiceTest, AReleaseSignedAsAnotherOneIsRefusedBeforeItsDownload)
{
    const std::string program = program_of_this_machine();
    // In each row the bytes are genuine and signed with the right key; just the trusted comment
    // disagrees with the offer. The first row offers 9.9.9 with a signature that says 2.0.0, and
    // the second has the right version but another file name.
    const struct {
        const char* name;
        Release release;
        std::string refusal;
    } cases[] = {
        {"an old release offered as a newer one",
         {"/files/release", "9.9.9", "tarnwell-orvane 2.0.0 release"},
         R"(its trusted comment is "tarnwell-orvane 2.0.0 release", the offered release needs "tarnwell-orvane )"
         R"(9.9.9 release")"},
        {"another file of the version", {"/files/release", "2.5.3", "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb"},
         R"(the offered release needs "tarnwell-orvane 2.5.3 release")"},
        {"no release named", {"/files/release", "2.5.3", "timestamp:1765900000\tfile:release\thashed"}, "another release"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish_release(program, program, c.release);
        // Comparing the number of events before and after shows that not even Started was sent, so
        // the refusal came before the transfer.
        const auto heard_before = events().size();
        auto installed = call("updater:download_and_install", {{"rid", check_rid()}, {"onEvent", channel}});
        ASSERT_FALSE(installed);
        EXPECT_TRUE(installed.error().message.starts_with("the signature is for another release"))
            << installed.error().message;
        EXPECT_NE(installed.error().message.find(c.refusal), std::string::npos) << installed.error().message;
        EXPECT_EQ(events().size(), heard_before) << "the download started";
        EXPECT_EQ(read_text(host.program_file_), old_program);
        EXPECT_EQ(files_in(program_folder.path()), std::vector<fs::path>{"tarnwell-orvane"});
    }
}

TEST_F(UpdaterServiceTest, ThePageCannotWidenTheUpdater)
{
    // These bytes are no installable format, which does not matter here because the test checks
    // for updates and never downloads.
    publish_release("program", "program");
    const struct {
        const char* option;
        Json value;
    } cases[] = {
        {"allowDowngrades", true}, {"allowDowngrades", false}, {"target", "windows"},
        {"proxy", "http://127.0.0.1:3128"}, {"proxy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value.dump());
        auto checked = call("updater:check", {{c.option, c.value}});
        // The mere presence of the option is refused, whatever its value: allowDowngrades set to
        // false and a null proxy fail just like the others.
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().message, "invalid arguments for updater:check: " + std::string(c.option) +
                                               " is not accepted from the page: the updater installs only newer "
                                               "releases for this platform, fetched from its own endpoints");
    }
    // The counterpart to the refusals: headers and a timeout remain open to the page, so the
    // service does not reject options wholesale.
    auto checked = call("updater:check", {{"headers", Json::array()}, {"timeout", 5000}});
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_EQ(std::get<Json>(*checked)["version"], "2.5.3");
}

// A package the user does not install leaves the old program, which is offered the same
// release at its next start: the check says it was handed over, so the page asks first.
TEST_F(UpdaterServiceTest, AHandedOverPackageIsReportedAsHandedOverAtTheNextStart)
{
    const std::string package = *read_text(ORVANE_UPDATE_FIXTURES "/package.deb");
    host.file_handlers_.programs["application/vnd.debian.binary-package"] = "Software";
    publish_release(package, package, {"/files/tarnwell-orvane_2.5.3_amd64.deb", "2.5.3", ""});
    auto first = call("updater:check", Json::object());
    ASSERT_TRUE(first) << first.error().message;
    // No record exists yet, so the first offer of this version counts as new.
    EXPECT_EQ(std::get<Json>(*first)["handedOver"], false);
    auto installed = call("updater:download_and_install", {{"rid", std::get<Json>(*first)["rid"]}, {"onEvent", channel}});
    ASSERT_TRUE(installed) << installed.error().message;
    ASSERT_EQ(host.file_handlers_.opened.size(), 1u);
    // The record names just the version that was handed over. A later check compares its offer
    // with it, so the file must survive the end of the program.
    EXPECT_EQ(Json::parse(*read_text(hand_over_record)), (Json{{"version", "2.5.3"}}));
    EXPECT_EQ(fs::status(hand_over_record).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The next start of the old program: a new service over the same data folder.
    testing::TestHost restarted;
    // The second host gets the same configuration, and the second service the same record path.
    // That file is the only trace of the hand-over the new service can know about.
    restarted.config_ = host.config_;
    UpdaterService again{UpdaterOptions{nullptr, hand_over_record}};
    ASSERT_TRUE(again.start(restarted));
    // If the check fails, the error text is returned in place of the flag, so the failed
    // comparison prints the reason.
    auto handed_over = [&] {
        auto checked = call_on(restarted, "updater:check", Json::object());
        return checked ? std::get<Json>(*checked)["handedOver"] : Json(checked.error().message);
    };
    EXPECT_EQ(handed_over(), true);
    // A newer release than the one handed over is installed as usual.
    publish_release(package, package, {"/files/tarnwell-orvane_2.5.4_amd64.deb", "2.5.4", ""});
    // The record still says 2.5.3, which differs from the offered 2.5.4, so the page is not asked
    // about an earlier hand-over.
    EXPECT_EQ(handed_over(), false);
}

TEST_F(UpdaterServiceTest, APackageIsNotHandedOverWhenTheHandOverCannotBeRecorded)
{
    const std::string package = *read_text(ORVANE_UPDATE_FIXTURES "/package.deb");
    host.file_handlers_.programs["application/vnd.debian.binary-package"] = "Software";
    publish_release(package, package, {"/files/tarnwell-orvane_2.5.3_amd64.deb", "2.5.3", ""});
    fs::create_directories(hand_over_record); // a folder where the record should be
    auto installed = call("updater:download_and_install", {{"rid", check_rid()}, {"onEvent", channel}});
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().message.find("the hand-over cannot be recorded"), std::string::npos)
        << installed.error().message;
    // Recording comes before opening the package. If the record cannot be written, the installer
    // is not started and the program keeps running; otherwise the next start would offer the same
    // release with no sign that it had been handed over.
    EXPECT_TRUE(host.file_handlers_.opened.empty());
    EXPECT_EQ(host.exits, 0);
}

TEST_F(UpdaterServiceTest, TheProgramsExitEndsACheckThatWaitsForASilentServer)
{
    host.config_.updater.endpoints = {server_->url("/stall")};
    std::optional<bridge::Answer> result;
    // Calls the bridge directly instead of using call(), which would block until the answer; here
    // on_exit has to run while the request is still pending.
    host.bridge().call(bridge::Call{"updater:check", Json::object(), "tarnwell://localhost/12/alarm"}, page,
                       [&](bridge::Answer answer) { result = std::move(answer); });
    service.on_exit();
    // Well below the stall limit after which the server's silence would end it anyway.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The answer still travels through the main loop after on_exit, so the loop has to be run
    // until it arrives.
    while (!result && std::chrono::steady_clock::now() < give_up) {
        host.main_loop_.run_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(result) << "the check still waits for the server";
    ASSERT_FALSE(*result);
    // An interrupted request is reported like an endpoint that could not be reached, so the page
    // gets an ordinary failure and not a call left without an answer.
    EXPECT_EQ(result->error().message, "Could not fetch a valid release JSON from the remote");
}

// On Windows the release asked for is the "windows-x86_64" entry, and an installer is written
// into a private folder and started with the program's own arguments; the program ends. A
// start that fails leaves nothing behind and the program running.
TEST_F(UpdaterServiceTest, AWindowsInstallerStartsFromAPrivateFolderWithTheProgramsArguments)
{
    testing::TempFolder temporary;
    const char* saved_tmpdir = std::getenv("TMPDIR");
    const std::string restore = saved_tmpdir ? saved_tmpdir : "";
    setenv("TMPDIR", temporary.path().c_str(), 1);
    // An argument the program was started with. It has to reappear after /ARGS, so that the
    // program started by the installer can still act on it.
    const std::string deep_link = "tarnwell-orvane://localhost/12/alarm";
    const std::string installer = testing::windows_image(0x014c, 0x0102);
    const std::string package = testing::compound_file(testing::msi_class);
    const struct {
        const char* name;
        std::string release;
        bool start_fails;
        std::string file_name;
        std::string program;      // empty: the written installer itself
        std::string command_tail; // after the program's quoted path; {file} stands for the written file
    } cases[] = {
        {"an NSIS installer", installer, false, "tarnwell-orvane-installer.exe", "",
         " /P /R /UPDATE /ARGS " + deep_link},
        {"a ZIP holding one", zip_with("Orvane-Setup.exe", installer), false, "tarnwell-orvane-installer.exe", "",
         " /P /R /UPDATE /ARGS " + deep_link},
        {"an MSI package", package, false, "tarnwell-orvane-installer.msi", "C:\\Windows\\system32\\msiexec.exe",
         " /i {file} /passive /norestart"},
        {"an installer that does not start", installer, true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and service for each row, so the exit count and the list of started
        // installers begin at zero. Configuration and server are shared with the fixture.
        testing::TestHost windows;
        windows.config_ = host.config_;
        windows.installer_launcher_.target = "windows";
        if (c.start_fails)
            windows.installer_launcher_.refusal = Error{ErrorKind::platform, "CreateProcessW failed: access denied"};
        // The first argument is the program's own path and must not be passed on; only what
        // follows it appears behind /ARGS.
        windows.arguments_ = {"C:\\Users\\Anna\\AppData\\Local\\Programs\\Orvane\\tarnwell-orvane.exe", deep_link};
        UpdaterService on_windows{UpdaterOptions{nullptr, hand_over_record}};
        ASSERT_TRUE(on_windows.start(windows));
        publish_release(c.release, c.release);
        // The static form, with an entry for Linux that must not be taken.
        auto manifest = Json::parse(*read_text(folder_->path() / "files" / "update.json"));
        // Moves the address and signature into the Windows entry. The Linux entry points to a file
        // that is not published and has a useless signature, so choosing it by mistake makes the
        // install fail.
        manifest["platforms"] = {{"windows-x86_64", {{"url", manifest["url"]}, {"signature", manifest["signature"]}}},
                                 {"linux-x86_64", {{"url", server_->url("/files/missing")}, {"signature", "x"}}}};
        // The top-level fields are removed so that the release can be found only through the
        // platforms object.
        manifest.erase("url");
        manifest.erase("signature");
        write_text(folder_->path() / "files" / "update.json", manifest.dump());

        auto checked = call_on(windows, "updater:check", Json::object());
        ASSERT_TRUE(checked) << checked.error().message;
        auto installed = call_on(windows, "updater:download_and_install",
                                 {{"rid", std::get<Json>(*checked)["rid"]}, {"onEvent", channel}});
        if (c.start_fails) {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error().message, "cannot install the update: CreateProcessW failed: access denied");
            // A failed start must clean up after itself: the private folder is removed, and the
            // program goes on running.
            EXPECT_TRUE(fs::is_empty(temporary.path())) << "the installer's folder stays behind";
            EXPECT_EQ(windows.exits, 0);
            continue;
        }
        ASSERT_TRUE(installed) << installed.error().message;
        ASSERT_EQ(windows.installer_launcher_.started.size(), 1u);
        const auto& started = windows.installer_launcher_.started.front();
        // The name of the private folder is not known in advance, so the first entry of the
        // temporary folder is taken. This works because nothing else is in there.
        const auto written = temporary.path() / (*fs::directory_iterator(temporary.path())).path().filename() / c.file_name;
        // ZIP archives begin with "PK". For that row the file on disk must be the unpacked
        // installer; for the others it is the release byte for byte.
        EXPECT_EQ(read_text(written), c.release.starts_with("PK") ? installer : c.release);
        EXPECT_EQ(fs::status(written.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        // An installer is started directly, whereas a package needs another program to open it. An
        // empty field in the row stands for the first case.
        const std::string program = c.program.empty() ? written.string() : c.program;
        EXPECT_EQ(started.program, fs::path(program));
        std::string tail = c.command_tail;
        if (auto at = tail.find("{file}"); at != std::string::npos)
            tail.replace(at, 6, written.string());
        // The program's path is quoted because it may contain blanks, and the tail brings its own
        // leading blank. For the MSI row this gives the quoted msiexec path followed by /i, the
        // written file, /passive and /norestart.
        EXPECT_EQ(started.command_line, "\"" + program + "\"" + tail);
        EXPECT_EQ(windows.exits, 1) << "the program ends for the installer";
        // Empties the temporary folder for the next row, which again takes the first entry it
        // finds or expects to find none.
        fs::remove_all(written.parent_path());
    }
    if (saved_tmpdir)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The fixture's own host took no part in these installs, so its program file has to be
    // unchanged.
    EXPECT_EQ(read_text(host.program_file_), old_program);
}

TEST_F(UpdaterServiceTest, ARecognisedFormatIsRequired)
{
    // Published with a matching signature and trusted comment, so the refusal can come only from
    // the content, which is none of the formats the service installs.
    const std::string text = "Tarnwell Orvane, but no program";
    publish_release(text, text);
    auto installed = call("updater:download_and_install", {{"rid", check_rid()}, {"onEvent", channel}});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "invalid updater binary format");
    EXPECT_EQ(read_text(host.program_file_), old_program);
}

} // namespace
} // namespace orvane::updater
