/* Runs a program N times as a CGI process would be run (environment of the
 * caller, standard input from a file, standard output discarded) and prints
 * one line per run: wall microseconds and peak resident KiB. With a baseline
 * program, each run is paired with a run of the baseline just before it and
 * the line also holds the baseline's wall microseconds, so that the ratio of
 * each pair sees the same machine load. A small C launcher keeps its own
 * footprint out of the children's peak memory. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* One run; wall microseconds, or -1 when the program failed. */
static long run_once(const char *program, const char *in, long *kib)
{
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(in, O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (fd < 0 || out < 0)
            _exit(126);
        dup2(fd, 0);
        dup2(out, 1);
        execl(program, program, (char *)0);
        _exit(127);
    }
    int status;
    struct rusage ru;
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "cgi_runs: %s failed\n", program);
        return -1;
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (kib)
        *kib = ru.ru_maxrss;
    return (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: cgi_runs N program [stdin-file [baseline-program]]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    const char *in = argc > 3 ? argv[3] : "/dev/null";
    const char *baseline = argc > 4 ? argv[4] : NULL;
    for (int i = 0; i < runs; i++) {
        long base_us = 0, kib = 0;
        if (baseline && (base_us = run_once(baseline, "/dev/null", NULL)) < 0)
            return 1;
        long us = run_once(argv[2], in, &kib);
        if (us < 0)
            return 1;
        if (baseline)
            printf("%ld %ld %ld\n", us, kib, base_us);
        else
            printf("%ld %ld\n", us, kib);
    }
    return 0;
}
