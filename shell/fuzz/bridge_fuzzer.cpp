// libFuzzer entry: each input is a list of the page's bridge messages, one per line, which
// a fresh shell (FuzzSession) processes in full.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "core/temporary_folder.hpp"
#include "fuzz/fuzz_session.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, in memory where the machine has a tmpfs: the settings
// store syncs every file it writes.
fs::path process_folder()
{
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::path();
    auto folder = orvane::create_private_temporary_folder("orvane-bridge-fuzz-", base);
    if (!folder)
        std::abort();
    return *folder;
}

const fs::path& session_folder()
{
    static const fs::path folder = [] {
        static const fs::path root = process_folder();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
        return root / "data";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every log line is still formatted, but written nowhere: a refusal per input would
    // drown the fuzzer's own output.
    auto quiet = spdlog::create<spdlog::sinks::null_sink_mt>("bridge-fuzz");
    quiet->set_level(spdlog::level::trace);
    spdlog::set_default_logger(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& folder = session_folder();
    orvane::fuzz::run_input(folder, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
