/*
 * Runs DpapiKeySource against real key files and the user's real DPAPI. The fixture gives each of
 * its tests a temporary folder, where the test reads or overwrites the key file behind the
 * source's back and builds a new source on the same path to play a later program run. The last
 * test does without the fixture: the source finds its own file through the user's known folders,
 * so the test clears that folder itself before and after.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <dpapi.h>

#include <fstream>
#include <iterator>

#include "platform/windows/dpapi_key_source.hpp"
#include "platform/windows/known_folder_user_folders.hpp"

namespace orvane::windows {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& file)
{
    // Binary mode matters: in text mode Windows turns CR LF into LF and stops at a 0x1A byte, so
    // sealed bytes would compare wrongly.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, std::string_view bytes)
{
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the test goes on; `trunc` leaves no tail of a longer earlier content.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class DpapiKeySourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test programs running side by side apart. The
        // folder is only cleared here, not created, so the source has to make it itself.
        folder_ = fs::temp_directory_path() / ("orvane-dpapi-" + std::to_string(GetCurrentProcessId()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path key_file() const { return folder_ / "settings.key"; }

    fs::path folder_;
};

TEST_F(DpapiKeySourceTest, CreatesTheKeyOnceSealedAndFindsItAgain)
{
    DpapiKeySource source(key_file());
    auto created = source.load_or_create();
    ASSERT_TRUE(created) << created.error().message;

    const std::string sealed = read_bytes(key_file());
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find(std::string(created->begin(), created->end())), std::string::npos)
        << "the file holds the key in clear";

    DpapiKeySource later(key_file());
    auto found = later.look_up();
    ASSERT_TRUE(found) << found.error().message;
    // Two levels: the outer result tells whether the look-up worked, the inner optional whether
    // there was a key.
    ASSERT_TRUE(*found);
    EXPECT_EQ(**found, *created);
    auto loaded = later.load_or_create();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *created);
    EXPECT_EQ(read_bytes(key_file()), sealed) << "a found key is never written again";

    fs::remove(key_file());
    auto another = DpapiKeySource(key_file()).load_or_create();
    ASSERT_TRUE(another);
    EXPECT_NE(*another, *created) << "every key is drawn anew";
}

TEST_F(DpapiKeySourceTest, RefusesAKeyFileThatDoesNotOpenAndKeepsIt)
{
    DpapiKeySource source(key_file());
    ASSERT_TRUE(source.load_or_create());
    const std::string good = read_bytes(key_file());

    // Sealed by another program of this user: the same bytes under another entropy.
    std::string foreign;
    {
        ProtectionKey key{};
        DATA_BLOB plain{static_cast<DWORD>(key.size()), key.data()};
        char other[] = "another program";
        // The size leaves out the terminating zero, so the entropy is the 15 letters and blanks
        // alone.
        DATA_BLOB entropy{sizeof(other) - 1, reinterpret_cast<BYTE*>(other)};
        DATA_BLOB sealed{};
        ASSERT_TRUE(CryptProtectData(&plain, L"other", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed));
        foreign.assign(reinterpret_cast<char*>(sealed.pbData), sealed.cbData);
        // CryptProtectData allocates the sealed bytes and leaves them to the caller, who frees
        // them with LocalFree once they are copied.
        LocalFree(sealed.pbData);
    }
    std::string last_byte_changed = good;
    // XOR with a value other than zero changes the byte whatever it was.
    last_byte_changed.back() = static_cast<char>(last_byte_changed.back() ^ 0x5a);
    // Properly sealed, so this case has to be refused for what is inside, not for failing to open.
    auto sixteen_bytes = protect_for_this_user(std::string(16, 's'));
    ASSERT_TRUE(sixteen_bytes);

    struct Case {
        const char* behaviour;
        std::string bytes;
    };
    const Case cases[] = {
        {"sealed for another program", foreign},
        {"cut short", good.substr(0, good.size() / 2)},
        {"one byte changed", last_byte_changed},
        {"empty", ""},
        {"a key in clear", std::string(32, 'k')},
        {"far too large", std::string(100 * 1024, 'x')},
        {"sealed by the program, but no key", *sixteen_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        write_bytes(key_file(), c.bytes);
        // A new source for each case, so nothing an earlier case left in memory can answer.
        DpapiKeySource refused(key_file());
        auto found = refused.look_up();
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().message.find("is refused and kept as it is"), std::string::npos)
            << found.error().message;
        EXPECT_FALSE(refused.load_or_create()) << "a new key would lose every protected value";
        EXPECT_EQ(read_bytes(key_file()), c.bytes);
    }
}

TEST(DpapiKeySourceInProfile, LooksUpWithoutCreatingAndKeepsTheKeyInTheLocalDataFolder)
{
    const std::string identifier = "com.tarnwell.quickactions.test-key-" + std::to_string(GetCurrentProcessId());
    const KnownFolderUserFolders folders(identifier);
    auto data = folders.folder(UserFolder::data);
    ASSERT_TRUE(data);
    fs::remove_all(*data);

    DpapiKeySource source(folders);
    // A missing file is a success without a key, unlike a file that cannot be opened, which is an
    // error.
    auto nothing = source.look_up();
    ASSERT_TRUE(nothing) << nothing.error().message;
    EXPECT_FALSE(*nothing);
    EXPECT_FALSE(fs::exists(*data)) << "a look-up creates nothing";

    auto created = source.load_or_create();
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_TRUE(fs::is_regular_file(*data / "settings.key"));
    auto found = source.look_up();
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(**found, *created);
    fs::remove_all(*data);
}

} // namespace
} // namespace orvane::windows
