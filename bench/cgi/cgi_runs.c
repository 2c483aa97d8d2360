/* Runs a program N times as a CGI process would be run (environment of the
 * caller, standard input from a file, standard output discarded) and prints
 * one line per run: wall microseconds and peak resident KiB. A small C
 * launcher keeps its own footprint out of the children's peak memory. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: cgi_runs N program [stdin-file]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    const char *in = argc > 3 ? argv[3] : "/dev/null";
    for (int i = 0; i < runs; i++) {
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
            execl(argv[2], argv[2], (char *)0);
            _exit(127);
        }
        int status;
        struct rusage ru;
        if (wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "cgi_runs: %s failed\n", argv[2]);
            return 1;
        }
        clock_gettime(CLOCK_MONOTONIC, &b);
        long us = (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
        printf("%ld %ld\n", us, ru.ru_maxrss);
    }
    return 0;
}
