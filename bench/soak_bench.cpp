// The player on a long list with repeat on: at least 500 short files of
// every generated kind (sound and video, the MPEG program streams among
// them) played by the real program for some minutes. Every 10 s it samples
// the player's resident memory, open descriptors and threads; it watches,
// fifty times a second, which media file the player holds open, and counts
// the files that finished (the player moved on from them).
// Prints the first and last samples, the slope of each after the first
// minute, the files finished and the longest time spent on one file.
// Run it on an X display: tests/support/with-x.sh build/bench/soak_bench
// Usage: soak_bench [minutes (default 10)] [copies of each file (default 9)]
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    double s;     // seconds since the start
    double rssMb; // resident memory
    int fds, threads;
    long finished; // files finished so far
};

long statusField(pid_t pid, const char *name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// The descriptors a process holds, and the media file among them, if any.
int descriptors(pid_t pid, const std::string &mediaDir, std::string &media) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    int n = 0;
    media.clear();
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            ++n;
            char target[PATH_MAX];
            ssize_t len = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
            if (len <= 0) continue;
            target[len] = 0;
            if (std::string(target).rfind(mediaDir, 0) == 0) media = target;
        }
        closedir(d);
    }
    return n;
}

// Least-squares slope of y over x.
double slope(const std::vector<std::pair<double, double>> &pts) {
    if (pts.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : pts) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double(pts.size()), d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

} // namespace

int main(int argc, char **argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
    const int copies = argc > 2 ? std::atoi(argv[2]) : 9;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "soak_bench: needs an X display (tests/support/with-x.sh)\n");
        return 2;
    }
    const std::string gen = std::string(PINPLY_BENCH_DIR);
    if (std::system((std::string(PINPLY_GEN_MEDIA) + " '" + gen + "'").c_str()) != 0) return 1;

    // A folder of its own: the player, its settings (repeat on) and the list.
    char tmpl[] = "/tmp/pinply-soak-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path root = tmpl, media = root / "media";
    fs::create_directories(media);
    fs::copy_file(PINPLY_EXE, root / "pinply");
    std::ofstream(root / "pinply.ini") << "[option]\r\nkurikaesi=1\r\n";
    std::vector<fs::path> kinds;
    for (const char *sub : {"ok", "variants"})
        for (const auto &e : fs::directory_iterator(fs::path(gen) / sub))
            kinds.push_back(e.path());
    kinds.push_back(fs::path(gen) / "list" / "2-short.mpg");
    std::sort(kinds.begin(), kinds.end());
    std::vector<std::string> args = {(root / "pinply").string()};
    for (int c = 0; c < copies; ++c)
        for (const auto &k : kinds) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d-", c);
            const fs::path to = media / (name + k.filename().string());
            fs::copy_file(k, to);
            args.push_back(to.string());
        }
    const std::string mediaDir = media.string() + "/";
    std::printf("%zu files (%zu kinds x %d), %.1f minutes, repeat on\n", args.size() - 1,
                kinds.size(), copies, minutes);

    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> av;
        for (auto &a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        execv(av[0], av.data());
        _exit(127);
    }

    std::vector<Sample> samples;
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(minutes * 60);
    auto nextSample = t0 + std::chrono::seconds(10); // the player is up by then
    std::string held, current;
    long finished = 0;
    double since = 0, longest = 0;
    std::string longestFile;
    bool alive = true;
    while (Clock::now() < end) {
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            alive = false;
            std::printf("the player ended after %.1f s\n", s);
            break;
        }
        const int fds = descriptors(pid, mediaDir, held);
        if (!held.empty() && held != current) {
            if (!current.empty()) ++finished;
            current = held;
            since = s;
        }
        if (!current.empty() && s - since > longest) {
            longest = s - since;
            longestFile = current;
        }
        if (Clock::now() >= nextSample) {
            samples.push_back({s, double(statusField(pid, "VmRSS")) / 1024, fds,
                               int(statusField(pid, "Threads")), finished});
            const Sample &x = samples.back();
            std::printf("%7.0f s  RSS %7.1f MB  fds %3d  threads %3d  finished %5ld\n", x.s,
                        x.rssMb, x.fds, x.threads, x.finished);
            std::fflush(stdout);
            nextSample += std::chrono::seconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (alive) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(root);
    if (samples.empty()) return 1;

    // After the first minute: per minute and per 1000 files.
    std::vector<std::pair<double, double>> rss, fds, thr, rssPerFile;
    for (const auto &x : samples) {
        if (x.s < 60) continue;
        rss.push_back({x.s / 60, x.rssMb});
        fds.push_back({x.s / 60, x.fds});
        thr.push_back({x.s / 60, x.threads});
        rssPerFile.push_back({double(x.finished) / 1000, x.rssMb});
    }
    const Sample &a = samples.front(), &b = samples.back();
    std::printf("\nfirst: RSS %.1f MB, fds %d, threads %d\n", a.rssMb, a.fds, a.threads);
    std::printf("last:  RSS %.1f MB, fds %d, threads %d\n", b.rssMb, b.fds, b.threads);
    std::printf("slope after the first minute: RSS %+.2f MB/min (%+.2f MB per 1000 files), "
                "fds %+.2f/min, threads %+.2f/min\n",
                slope(rss), slope(rssPerFile), slope(fds), slope(thr));
    std::printf("files finished: %ld in %.1f min; longest on one file: %.1f s (%s)\n", finished,
                b.s / 60, longest, fs::path(longestFile).filename().c_str());
    return alive ? 0 : 1;
}
