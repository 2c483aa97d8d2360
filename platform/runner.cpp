/*
 * Runs external programs through posix_spawnp. The variants differ in where the child's output
 * goes: inherited, into a file, through a pipe into a string, or to /dev/null for a detached
 * child. A waited call returns 0 only when the child exits with status 0. The raw wait status is
 * kept for run_command_last_status.
 */
#include "platform/runner.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Raw waitpid status of the last command waited for, or -1. spawn_and_wait, run_command_output and
// run_command_background reset it before spawning.
static int g_last_status = -1;

static int to_result(int status)
{
    g_last_status = status;
    // A child that exits non-zero or is killed by a signal gives -1; g_last_status still tells
    // which.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    return -1;
}

// Starts argv with stdin from /dev/null and stdout (and maybe stderr) on
// out_fd when it is not -1. 0, or -1 when it could not be started.
static int spawn_child(const char *const argv[], int out_fd, bool merge_stderr, pid_t *pid)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
        if (merge_stderr)
            posix_spawn_file_actions_adddup2(&fa, out_fd, 2);
    }
    // dup2 onto 1 and 2 makes copies without O_CLOEXEC, so the child keeps its output while the
    // original O_CLOEXEC descriptor closes on exec. argv[0] without a slash is looked up in PATH.
    int rc = posix_spawnp(pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? 0 : -1;
}

// Waits for the child, through interruptions; its result as to_result gives.
static int wait_result(pid_t pid)
{
    int status = 0;
    // Only EINTR is retried; any other error returns -1 and leaves the status at -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return to_result(status);
}

static int spawn_and_wait(const char *const argv[], int out_fd, bool merge_stderr)
{
    g_last_status = -1;
    if (!argv || !argv[0])
        return -1;
    pid_t pid;
    if (spawn_child(argv, out_fd, merge_stderr, &pid) != 0)
        return -1;
    return wait_result(pid);
}

int run_command(const char *const argv[]) { return spawn_and_wait(argv, -1, false); }

int run_command_to_file(const char *const argv[], const char *out_path, bool merge_stderr)
{
    if (!out_path)
        return -1;
    // Each run truncates the file; a new file is created readable only by its owner.
    int fd = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int rc = spawn_and_wait(argv, fd, merge_stderr);
    close(fd);
    return rc;
}

int run_command_output(const char *const argv[], std::string *out, size_t limit)
{
    g_last_status = -1;
    if (!argv || !argv[0] || !out)
        return -1;
    out->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid;
    int rc = spawn_child(argv, fds[1], false, &pid);
    // The parent's copy of the write end must close here, or read would never see end of file
    // after the child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Output past limit is read and dropped rather than left in the pipe, so the child never
        // blocks on a full pipe. With limit 10 and 4096 bytes arriving, 10 are kept and 4086
        // dropped.
        size_t keep = out->size() < limit ? limit - out->size() : 0;
        out->append(buf, static_cast<size_t>(n) < keep ? static_cast<size_t>(n) : keep);
    }
    close(fds[0]);
    return wait_result(pid);
}

int run_command_background(const char *const argv[])
{
    g_last_status = -1;
    if (!argv || !argv[0])
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child gets a session of its own. It is never waited for, so 0 only means it started, and
    // the last status stays -1.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, &attr, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? 0 : -1;
}

int run_command_last_status() { return g_last_status; }
