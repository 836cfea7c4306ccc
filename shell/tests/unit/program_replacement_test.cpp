/*
 * Checks that replacing an installed program either puts the new bytes in place whole or leaves
 * the old program as it was. The tests call replace_program_file inside a temporary folder, then
 * look at contents, permission bits and leftover files. Failures are provoked by a missing
 * program, a folder without write permission, a step callback that returns an error, and a SIGKILL
 * sent to a child process that keeps replacing.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_folder.hpp"
#include "update/program_replacement.hpp"

namespace orvane::update {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

const std::string old_program = "#!/bin/sh\necho old\n";
// The padding makes this 262163 bytes against a few for the old program, so a partly written file
// equals neither string.
const std::string new_program = "#!/bin/sh\necho new\n" + std::string(256 * 1024, '#');

// Counts direct entries only, and a subfolder counts as one. A result of 1 therefore means the
// program stands alone.
std::size_t files_in(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Follows links and keeps the setuid, setgid and sticky bits too. A failed stat gives 0, which can
// never pass for the expected 0755.
unsigned permission_bits(const fs::path& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Takes from this thread, for its lifetime, the capabilities that let root write into a
// folder without write permission, so a test run as root sees what a user sees.
class WithoutFilePermissionOverride {
public:
    WithoutFilePermissionOverride()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // The three capabilities are bits 1 to 3, so they all sit in the first of the two 32-bit
        // halves. Only the effective set is cleared; the permitted set stays, which is what lets
        // the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    // A copy would restore the capabilities a second time, possibly while the first object is
    // still meant to hold them back.
    WithoutFilePermissionOverride(const WithoutFilePermissionOverride&) = delete;
    WithoutFilePermissionOverride& operator=(const WithoutFilePermissionOverride&) = delete;
    ~WithoutFilePermissionOverride()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }

private:
    // Process id 0 means the calling thread. This version of the interface fills two data
    // structures, hence the arrays of two.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

TEST(ProgramReplacement, PutsTheNewProgramInPlaceAsAnExecutable)
{
    TempFolder folder;
    const auto program = folder / "tarnwell-orvane";
    write_text(program, old_program);
    // Starting from 0700 shows that 0755 is set by the replacement and not carried over from the
    // old file.
    fs::permissions(program, fs::perms(0700));

    ASSERT_TRUE(replace_program_file(program, new_program));
    EXPECT_EQ(read_text(program), new_program);
    EXPECT_EQ(permission_bits(program), 0755u);
    EXPECT_EQ(files_in(folder.path()), 1u) << "no temporary file is left behind";
}

TEST(ProgramReplacement, ReplacesTheFileALinkPointsTo)
{
    TempFolder folder;
    const auto program = folder / "lib/tarnwell-orvane";
    write_text(program, old_program);
    fs::create_directories(folder / "bin");
    fs::create_symlink(program, folder / "bin/tarnwell-orvane");

    // Called through the link: the link has to survive and the file in lib has to change. Renaming
    // a new file over the link itself would fail both checks.
    ASSERT_TRUE(replace_program_file(folder / "bin/tarnwell-orvane", new_program));
    EXPECT_TRUE(fs::is_symlink(folder / "bin/tarnwell-orvane"));
    EXPECT_EQ(read_text(program), new_program);
}

TEST(ProgramReplacement, AReadOnlyFolderLeavesTheOldProgramByteForByte)
{
    TempFolder folder;
    const auto program = folder / "bin/tarnwell-orvane";
    write_text(program, old_program);
    fs::permissions(folder / "bin", fs::perms(0555));

    // Declared outside the block so that the capabilities are back before the result is examined.
    Result<void> replaced;
    {
        WithoutFilePermissionOverride as_a_user;
        replaced = replace_program_file(program, new_program);
    }
    // Write permission returns before the first ASSERT, which would leave the test early and keep
    // the folder read-only, so that its contents could not be deleted.
    fs::permissions(folder / "bin", fs::perms(0755));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().message,
              "cannot replace the program " + program.string() + ": cannot create a temporary file in " +
                  (folder / "bin").string() + ": Permission denied");
    EXPECT_EQ(read_text(program), old_program);
    EXPECT_EQ(files_in(folder / "bin"), 1u);
}

TEST(ProgramReplacement, AnInterruptionAtAnyStepLeavesTheOldOrTheNewProgram)
{
    for (WriteStep interrupted : all_write_steps) {
        TempFolder folder;
        const auto program = folder / "tarnwell-orvane";
        write_text(program, old_program);
        // The callback's error stops the replacement at the chosen step. Expecting failure for
        // each value also proves that the callback is really consulted at every listed step.
        auto replaced = replace_program_file(program, new_program, [&](WriteStep step) -> Result<void> {
            if (step == interrupted)
                return fail(ErrorKind::io, "interrupted");
            return {};
        });
        EXPECT_FALSE(replaced);
        const auto now = read_text(program);
        // Which program remains depends on whether the step comes before or after the swap. The
        // new one counts only with its final permissions, since an update that cannot be executed
        // is no better than a broken one.
        EXPECT_TRUE(now == old_program || (now == new_program && permission_bits(program) == 0755u))
            << "interrupted before step " << static_cast<int>(interrupted);
        EXPECT_EQ(files_in(folder.path()), 1u) << "interrupted before step " << static_cast<int>(interrupted);
    }
}

// Exit status of running `program`, or -1 when it does not run.
int run(const fs::path& program)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A child ended by a signal has no exit status and gives -1. A failed exec gives 127, so
    // neither can be mistaken for the 3 or 4 expected below.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProgramReplacement, AKillAtAnyMomentLeavesAProgramThatRuns)
{
    // Big enough that a replacement takes a while, so the kills land inside it.
    const std::string padding = "\n#" + std::string(4 * 1024 * 1024, '#') + "\n";
    // The exit line comes before the padding, so the shell stops there, and the status tells which
    // of the two programs ran.
    const std::string programs[] = {"#!/bin/sh\nexit 3" + padding, "#!/bin/sh\nexit 4" + padding};
    TempFolder folder;
    const auto program = folder / "tarnwell-orvane";
    write_text(program, programs[0]);
    fs::permissions(program, fs::perms(0755));

    // The delay grows from 500 microseconds in round 0 to 500 + 1700 * 11 = 19200 in round 11. The
    // file is not reset between rounds, so each one starts from whatever the last kill left.
    for (int round = 0; round < 12; ++round) {
        const pid_t replacing = ::fork();
        ASSERT_GE(replacing, 0);
        if (replacing == 0) {
            // Turn 1 picks programs[1], which differs from the file first written. The loop has no
            // end, so the child never returns into the test code and only the signal stops it.
            for (unsigned turn = 1;; ++turn)
                (void)replace_program_file(program, programs[turn % 2]);
        }
        // Each round kills a little later, so the kills fall on different steps.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 1700 * round));
        ::kill(replacing, SIGKILL);
        ::waitpid(replacing, nullptr, 0);

        // The child has been reaped, so the file can no longer change between reading and running
        // it. Leftover files are not counted here, because a process killed by SIGKILL gets no
        // chance to clean up.
        const auto now = read_text(program);
        EXPECT_TRUE(now == programs[0] || now == programs[1]) << "round " << round;
        const int status = run(program);
        EXPECT_TRUE(status == 3 || status == 4) << "round " << round << ": the program exits with " << status;
    }
}

TEST(ProgramReplacement, AMissingProgramIsAnError)
{
    TempFolder folder;
    auto replaced = replace_program_file(folder / "tarnwell-orvane", new_program);
    ASSERT_FALSE(replaced);
    EXPECT_TRUE(replaced.error().message.starts_with("cannot find the installed program"));
    // Replacing must not turn into installing: nothing may be created where no program was.
    EXPECT_EQ(files_in(folder.path()), 0u);
}

} // namespace
} // namespace orvane::update
