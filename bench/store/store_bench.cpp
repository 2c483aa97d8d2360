// store_bench [runs]: starts store_probe runs times doing nothing and runs
// times opening the store (factory store made first, under a temporary
// NVR_ROOT), interleaved, and prints the median wall time of each and the
// ratio.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static double run(const char *mode)
{
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        execl(STORE_PROBE, STORE_PROBE, mode, (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "store_probe %s failed (status %d)\n", mode, status);
        exit(1);
    }
    return (b.tv_sec - a.tv_sec) * 1e6 + (b.tv_nsec - a.tv_nsec) / 1e3;
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 200;
    if (runs < 1)
        runs = 1;
    char root[] = "/tmp/store-bench.XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("NVR_ROOT", root, 1);
    run("store"); // creates the store with its defaults: not measured

    std::vector<double> bare, store;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(run("none"));
        store.push_back(run("store"));
    }
    double mb = median(bare), ms = median(store);
    printf("process start-up, nothing done:           median %8.1f us (%d runs)\n", mb, runs);
    printf("store open + record read + param read:    median %8.1f us (%d runs)\n", ms, runs);
    printf("ratio: %.2f; the store adds %.1f us per request\n", ms / mb, ms - mb);

    nftw(root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
