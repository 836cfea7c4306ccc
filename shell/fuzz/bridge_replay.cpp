// Replays inputs of the bridge's fuzz target without libFuzzer (which MinGW does not have):
//   orvane-bridge-replay <file or folder>...
// Each file, and each file of a folder in the order of its names, is one input, processed in a
// fresh session (FuzzSession) exactly as the fuzz target processes it. A broken invariant of
// the session or a crash ends the program at once, so that it fails; otherwise it exits 0
// after naming how many inputs it replayed.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "core/path_text.hpp"
#include "core/temporary_folder.hpp"
#include "fuzz/fuzz_session.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const std::vector<fs::path>& arguments)
{
    std::vector<fs::path> inputs;
    for (const auto& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            inputs.push_back(argument);
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(argument, error))
            if (entry.is_regular_file(error))
                files.push_back(entry.path());
        std::ranges::sort(files);
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(orvane::path_from_utf8(argv[i]));
    const auto inputs = inputs_of(arguments);
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs found\n");
        return 2;
    }

    // Every log line is still formatted, but written nowhere, as in the fuzz target.
    auto quiet = spdlog::create<spdlog::sinks::null_sink_mt>("bridge-replay");
    quiet->set_level(spdlog::level::trace);
    spdlog::set_default_logger(quiet);

    auto root = orvane::create_private_temporary_folder("orvane-bridge-replay-");
    if (!root) {
        std::fprintf(stderr, "%s\n", root.error().message.c_str());
        return 2;
    }
    int status = 0;
    for (const auto& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", orvane::path_to_utf8(input).c_str());
            status = 2;
            continue;
        }
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::printf("%s\n", orvane::path_to_utf8(input.filename()).c_str());
        std::fflush(stdout);
        orvane::fuzz::run_input(*root / "data", bytes);
    }
    std::error_code ignored;
    fs::remove_all(*root, ignored);
    std::printf("replayed %zu input(s)\n", inputs.size());
    return status;
}
