// Start-up benchmark: starts LatasRGB's window and a bare Qt window with a menu bar in turn,
// each many times, and reports the median time from the start of the process to its window on
// screen, side by side, with LatasRGB's resident memory at that moment.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct Start
{
    double ms;
    long rssKiB;
};

bool startOnce(const std::string &program, Start &start)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t child = 0;
    const long long begun = monotonicNs();
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        return false;
    }
    char line[128] = {};
    FILE *reading = fdopen(out[0], "r");
    const bool got = std::fgets(line, sizeof line, reading) != nullptr;
    std::fclose(reading);
    int status = 0;
    waitpid(child, &status, 0);
    long long shown = 0;
    if (!got || std::sscanf(line, "shown %lld rss %ld", &shown, &start.rssKiB) != 2)
        return false;
    start.ms = (shown - begun) / 1e6;
    return true;
}

template<class T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <latasrgb window> <bare window> [starts]\n", argv[0]);
        return 2;
    }
    const int starts = argc > 3 ? std::max(10, std::atoi(argv[3])) : 15;
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<long> rss;
    Start start {};
    // One start of each first, so that both find the libraries in the page cache.
    if (!startOnce(argv[1], start) || !startOnce(argv[2], start)) {
        std::fprintf(stderr, "a window did not come up (is there a display?)\n");
        return 1;
    }
    for (int i = 0; i < starts; ++i) {
        if (!startOnce(argv[1], start))
            return 1;
        ours.push_back(start.ms);
        rss.push_back(start.rssKiB);
        if (!startOnce(argv[2], start))
            return 1;
        bare.push_back(start.ms);
    }
    const double oursMedian = median(ours);
    const double bareMedian = median(bare);
    std::printf("start to window shown over %d starts: LatasRGB median %.1f ms, bare Qt window "
                "with menu bar median %.1f ms, ratio %.2f (budget 1.30)\n",
        starts, oursMedian, bareMedian, oursMedian / bareMedian);
    std::printf(
        "resident memory once shown: median %.1f MiB (budget 45 MiB)\n", median(rss) / 1024.0);
    return 0;
}
