// Running outside programs without a shell: results, redirection, output.

#include "platform/runner.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// run_command answers 0 only for exit status 0, otherwise -1; run_command_last_status keeps the
// raw wait status for the caller to decode.
TEST(RunnerTest, ResultsFollowTheExitStatus)
{
    const char *ok[] = {"true", nullptr};
    EXPECT_EQ(run_command(ok), 0);
    EXPECT_TRUE(WIFEXITED(run_command_last_status()));

    const char *exits3[] = {"sh", "-c", "exit 3", nullptr};
    EXPECT_EQ(run_command(exits3), -1);
    EXPECT_EQ(WEXITSTATUS(run_command_last_status()), 3);

    // The shell ends itself with SIGTERM, so the status shows a signal rather than an exit.
    const char *killed[] = {"sh", "-c", "kill -TERM $$", nullptr};
    EXPECT_EQ(run_command(killed), -1);
    EXPECT_TRUE(WIFSIGNALED(run_command_last_status()));

    const char *missing[] = {"no-such-program-here", nullptr};
    EXPECT_EQ(run_command(missing), -1);
#ifdef NVR_EMULATOR
    // qemu user emulation runs posix_spawn's child as a plain fork, so a
    // program that cannot start shows as the child's exit status 127.
    if (run_command_last_status() != -1) {
        EXPECT_EQ(WEXITSTATUS(run_command_last_status()), 127);
    }
#else
    // Natively, a program that cannot start leaves -1 rather than a wait status.
    EXPECT_EQ(run_command_last_status(), -1);
#endif

    // An argv with no program name is refused.
    const char *empty[] = {nullptr};
    EXPECT_EQ(run_command(empty), -1);
}

TEST(RunnerTest, OutputGoesToTheFileOrTheCaller)
{
    char dir[] = "/tmp/runner_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/out";
    const char *both[] = {"sh", "-c", "echo out; echo err >&2; read x; echo \"[$x]\"", nullptr};

    // With true, stderr goes into the file as well; with false, "err" does not reach it.
    EXPECT_EQ(run_command_to_file(both, file.c_str(), true), 0);
    EXPECT_EQ(nvrtest::file_text(file), "out\nerr\n[]\n"); // stdin is empty
    EXPECT_EQ(run_command_to_file(both, file.c_str(), false), 0);
    EXPECT_EQ(nvrtest::file_text(file), "out\n[]\n");

    std::string out = "old";
    // The old text is replaced, not appended to, and stderr is left out.
    EXPECT_EQ(run_command_output(both, &out), 0);
    EXPECT_EQ(out, "out\n[]\n");
    const char *long_text[] = {"sh", "-c", "printf 0123456789; exit 4", nullptr};
    // A limit of 4 keeps only the first 4 bytes; the exit status 4 is still recorded.
    EXPECT_EQ(run_command_output(long_text, &out, 4), -1);
    EXPECT_EQ(out, "0123");
    EXPECT_EQ(WEXITSTATUS(run_command_last_status()), 4);

    unlink(file.c_str());
    rmdir(dir);
}

} // namespace
