// What Windows does differently from POSIX under the portable layers: files that another
// handle holds, read-only files, a running program's file, the spellings of one path, and
// folder names beyond ASCII. Real files and processes, under Windows or Wine.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "core/atomic_file.hpp"
#include "core/path_text.hpp"
#include "store/settings_store_service.hpp"
#include "support/fakes.hpp"
#include "support/temp_folder.hpp"
#include "system/os_values.hpp"
#include "update/program_replacement.hpp"
#include "update/release_format.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// An open Win32 handle, closed at the end of the scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void close()
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

std::size_t files_in(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::string read_from(HANDLE file)
{
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

fs::path own_program()
{
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name);
}

std::string read_bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Wine refuses to rename over any file that is open, whatever the holder shares.
bool under_wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(AtomicFileOnWindows, ATargetThatAnotherHandleHoldsIsReplacedOnlyWhenThatHandleAllowsIt)
{
    struct Case {
        const char* holder;
        DWORD share;
        bool replaced;
    };
    const Case cases[] = {
        // A reader that lets others delete and rename.
        {"shares reading, writing and deleting", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, !under_wine()},
        // An editor, a scanner or a plain fopen: the file cannot be renamed over while it is open.
        {"shares reading only", FILE_SHARE_READ, false},
        {"shares nothing", 0, false},
    };
    for (const auto& [holder, share, replaced] : cases) {
        SCOPED_TRACE(holder);
        TempFolder folder;
        const auto target = folder / "store.json";
        write_text(target, "old");
        Handle held(CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());

        const auto started = std::chrono::steady_clock::now();
        auto written = write_file_atomically(target, "new");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(written.has_value(), replaced) << (written ? "" : written.error().message);
        if (!replaced) {
            EXPECT_EQ(written.error().kind, ErrorKind::io);
            EXPECT_LT(took, std::chrono::seconds(5)) << "a held file is waited for a bounded time only";
        }
        // The holder keeps reading what it opened, whatever became of the name.
        EXPECT_EQ(read_from(held.get()), "old");
        held.close();
        EXPECT_EQ(read_text(target), replaced ? "new" : "old");
        EXPECT_EQ(files_in(folder.path()), 1U) << "no temporary file is left behind";

        // Once the holder has gone, the next write goes through.
        ASSERT_TRUE(write_file_atomically(target, "newer"));
        EXPECT_EQ(read_text(target), "newer");
    }
}

TEST(AtomicFileOnWindows, AReadOnlyTargetIsReplacedAsOnPosix)
{
    TempFolder folder;
    const auto target = folder / "store.json";
    write_text(target, "old");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));

    auto written = write_file_atomically(target, "new");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(files_in(folder.path()), 1U);
}

TEST(PathText, TheSpellingsOfOnePathShareOneIdentity)
{
    const fs::path plain(L"C:\\Users\\J\u00fcrgen\\AppData\\Roaming\\com.tarnwell.quickactions\\store.json");
    const std::wstring spellings[] = {
        L"C:/Users/J\u00fcrgen/AppData/Roaming/com.tarnwell.quickactions/store.json",
        L"c:\\users\\j\u00dcrgen\\appdata\\roaming\\COM.TARNWELL.QUICKACTIONS\\store.json",
        L"\\\\?\\C:\\Users\\J\u00fcrgen\\AppData\\Roaming\\com.tarnwell.quickactions\\store.json",
        L"C:\\Users\\J\u00fcrgen\\AppData\\Local\\..\\Roaming\\.\\com.tarnwell.quickactions\\store.json",
    };
    for (const auto& spelling : spellings)
        EXPECT_EQ(path_identity(fs::path(spelling)), path_identity(plain)) << path_to_utf8(fs::path(spelling));
    EXPECT_NE(path_identity(fs::path(L"D:\\Users\\J\u00fcrgen\\AppData\\Roaming\\com.tarnwell.quickactions\\store.json")),
              path_identity(plain));

    // The standard library reads the prefixed form as a path without a root.
    EXPECT_EQ(without_extended_prefix(fs::path(L"\\\\?\\C:\\a\\b")), fs::path(L"C:\\a\\b"));
    EXPECT_TRUE(without_extended_prefix(fs::path(L"\\\\?\\C:\\a\\b")).is_absolute());
    EXPECT_EQ(without_extended_prefix(fs::path(L"\\\\?\\UNC\\server\\share\\a")), fs::path(L"\\\\server\\share\\a"));
    EXPECT_EQ(without_extended_prefix(fs::path(L"C:\\a")), fs::path(L"C:\\a"));
}

TEST(PathText, DevicesAndStreamsAreNoFilesOfAFolder)
{
    for (const wchar_t* device : {L"CON", L"nul", L"nul.json", L"Aux .txt", L"sub\\COM1.json", L"lpt9", L"com\u00b9",
                                  L"store.json:hidden", L"a:b\\store.json"})
        EXPECT_TRUE(names_a_device_or_stream(fs::path(device))) << path_to_utf8(fs::path(device));
    for (const wchar_t* file : {L"store.json", L"console.json", L"nullable", L"com10", L"com0", L"lpt", L"sub\\auxiliary.json",
                                L"con-fig.json"})
        EXPECT_FALSE(names_a_device_or_stream(fs::path(file))) << path_to_utf8(fs::path(file));
}

TEST(PathText, UnicodeTextAndPathsRoundTripAndBrokenTextNeverThrows)
{
    const std::string name = "J\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x93\x81"; // "Jürgen € 📁"
    EXPECT_EQ(path_from_utf8(name).native(), L"J\u00fcrgen \u20ac \U0001F4C1");
    EXPECT_EQ(path_to_utf8(path_from_utf8(name)), name);
    EXPECT_EQ(path_from_utf8("a\xff" "b").native(), L"a\uFFFDb");
    EXPECT_EQ(path_to_utf8(fs::path(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'})), "a\xef\xbf\xbd" "b");
}

// The settings store of one data folder, as the program's setup hook and the page open it.
class StoreOnWindows : public ::testing::Test {
protected:
    Result<bridge::Handle> open(store::SettingsStoreService& service, const std::string& path)
    {
        return service.open(path, store::OpenOptions{});
    }

    TempFolder folder;
    testing::TestHost host;
};

TEST_F(StoreOnWindows, EverySpellingOfTheStorePathOpensTheSameStore)
{
    const fs::path data = folder / "AppData/Roaming/com.tarnwell.quickactions";
    store::SettingsStoreService service{[&] { return Result<fs::path>(data); }, store::atomic_file_writer()};
    ASSERT_TRUE(service.start(host));
    auto first = open(service, "store.json");
    ASSERT_TRUE(first) << first.error().message;

    const std::wstring native = (data / "store.json").lexically_normal().native();
    std::wstring forward = native;
    std::ranges::replace(forward, L'\\', L'/');
    std::wstring lower = native;
    lower[0] = static_cast<wchar_t>(std::towlower(lower[0]));
    std::wstring upper = native;
    CharUpperW(upper.data());
    const std::wstring spellings[] = {native, forward, L"\\\\?\\" + native, lower, upper};
    for (const auto& spelling : spellings) {
        const std::string text = path_to_utf8(fs::path(spelling));
        SCOPED_TRACE(text);
        auto again = open(service, text);
        ASSERT_TRUE(again) << again.error().message;
        EXPECT_EQ(*again, *first);
        EXPECT_EQ(service.find(text), first);
    }
    for (const std::string outside : {"D:\\store.json", "\\\\?\\C:\\windows\\store.json", "\\store.json", "..\\store.json",
                                      // devices and streams, which are no files of the folder
                                      "nul.json", "CON", "sub\\com1.json", "lpt9", "Aux .txt", "store.json:hidden",
                                      "sub:x\\store.json"}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(open(service, outside));
    }
}

TEST_F(StoreOnWindows, ADataFolderInItsExtendedFormHoldsTheSameStores)
{
    const fs::path data = folder / "com.tarnwell.quickactions";
    const fs::path extended(L"\\\\?\\" + data.lexically_normal().native());
    store::SettingsStoreService service{[&] { return Result<fs::path>(extended); }, store::atomic_file_writer()};
    ASSERT_TRUE(service.start(host));
    auto relative = open(service, "store.json");
    ASSERT_TRUE(relative) << relative.error().message;
    auto absolute = open(service, path_to_utf8(data / "store.json"));
    ASSERT_TRUE(absolute) << absolute.error().message;
    EXPECT_EQ(*absolute, *relative);
}

TEST_F(StoreOnWindows, AStoreInAFolderNamedBeyondAsciiIsWrittenAndReadBack)
{
    // As %APPDATA% of a user named Jürgen.
    const fs::path data = folder / "J\xc3\xbcrgen/AppData/Roaming/com.tarnwell.quickactions";
    write_text(data / ".store.json.Ab12Cd", "what a crash left");
    {
        store::SettingsStoreService service{[&] { return Result<fs::path>(data); }, store::atomic_file_writer()};
        ASSERT_TRUE(service.start(host));
        auto handle = store::open_startup_store(service);
        ASSERT_TRUE(handle) << handle.error().message;
        service.store(*handle)->set("oidc.name", Json("J\xc3\xbcrgen"));
        ASSERT_TRUE(service.store(*handle)->save());

        auto refused = open(service, "..\\..\\elsewhere.json");
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("J\xc3\xbcrgen"), std::string::npos) << "the folder named in UTF-8";
    }
    EXPECT_TRUE(fs::exists(folder.path() / L"J\u00fcrgen" / L"AppData"));
    EXPECT_FALSE(fs::exists(data / ".store.json.Ab12Cd")) << "the stale temporary file was found and removed";

    store::SettingsStoreService later{[&] { return Result<fs::path>(data); }, store::atomic_file_writer()};
    ASSERT_TRUE(later.start(host));
    auto reopened = open(later, "store.json");
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_EQ(later.store(*reopened)->get("oidc.name"), Json("J\xc3\xbcrgen"));
}

TEST(OsValuesOnWindows, AreWindowsOwn)
{
    const OsValues values = read_os_values();
    EXPECT_EQ(values.eol, "\r\n");
    EXPECT_EQ(values.type, "windows");
    EXPECT_EQ(values.platform, "windows");
    EXPECT_EQ(values.family, "windows");
    EXPECT_EQ(values.arch, "x86_64");
    EXPECT_EQ(values.exe_extension, "exe");
    EXPECT_TRUE(std::regex_match(values.version, std::regex(R"(\d+\.\d+\.\d+)"))) << values.version;
}

TEST(WindowsExecutable, IsAProgramImageAndNoLibrary)
{
    const std::string program = read_bytes(own_program());
    ASSERT_TRUE(update::is_windows_executable(program));

    const auto header = static_cast<std::size_t>(reinterpret_cast<const IMAGE_DOS_HEADER*>(program.data())->e_lfanew);
    std::string library = program;
    reinterpret_cast<IMAGE_NT_HEADERS64*>(library.data() + header)->FileHeader.Characteristics |= IMAGE_FILE_DLL;
    EXPECT_FALSE(update::is_windows_executable(library));
    EXPECT_FALSE(update::is_windows_executable(program.substr(0, header + 8)));
    EXPECT_FALSE(update::is_windows_executable("MZ"));
    EXPECT_FALSE(update::is_windows_executable(std::string("\x7f" "ELF") + std::string(60, '\0')));
}

// Run by the test below in a copy of this program: holds the copy running until its input ends.
TEST(ProgramReplacementOnWindows, DISABLED_RunUntilInputEnds)
{
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read > 0) {
    }
}

TEST(ProgramReplacementOnWindows, TheRunningProgramIsRenamedAsideAndReplaced)
{
    TempFolder folder;
    const fs::path installed = folder / "tarnwell-orvane.exe";
    ASSERT_TRUE(CopyFileW(own_program().c_str(), installed.c_str(), TRUE));

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherited, 0));
    Handle input(read_end);
    Handle feed(write_end);
    SetHandleInformation(feed.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + installed.native() +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=ProgramReplacementOnWindows.DISABLED_RunUntilInputEnds";
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(installed.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started));
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    input.close();

    // Windows keeps a running program's file from being replaced by a rename over it.
    auto overwritten = write_file_atomically(installed, "not a program");
    EXPECT_FALSE(overwritten) << "the running program's file was replaced over it";
    ASSERT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the copy runs";

    const std::string new_program = read_bytes(own_program()) + std::string("\0new", 4);
    auto replaced = update::replace_program_file(installed, new_program);
    ASSERT_TRUE(replaced) << replaced.error().message;
    EXPECT_EQ(read_bytes(installed), new_program);
    EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the old program goes on";

    feed.close();
    ASSERT_EQ(WaitForSingleObject(process.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    // What is left of the old program goes at the next replacement.
    ASSERT_TRUE(update::replace_program_file(installed, new_program));
    EXPECT_EQ(files_in(folder.path()), 1U);
}

} // namespace
} // namespace orvane
