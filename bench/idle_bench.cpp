// What a program costs while it sits on the desktop doing nothing: CPU time
// and context switches (all its threads) over an idle minute, with its window
// shown and nothing loaded. The player next to mpv (--idle --force-window)
// and, where it is installed, Audacious (run as a plain user with a home of
// its own), interleaved, medians of several runs.
//
// Usage: idle_bench [seconds=60] [runs=3] [pinply [another-pinply...]]
//   (needs $DISPLAY; further players, an earlier build say, run beside the
//   first in the same rounds, each under its path)
#include "bench/app_bench_util.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Sample {
    double cpuS = 0;
    std::map<std::string, long> switches; // by thread
};

// Context switches between two samples: a thread that ends in between (a
// pool's idle thread, say) takes its count with it, so each thread counts
// from its first sample on; what an ending thread did is left out.
long switchesBetween(const Sample &a, const Sample &b) {
    long n = 0;
    for (const auto &[task, count] : b.switches) {
        const auto before = a.switches.find(task);
        n += count - (before == a.switches.end() ? 0 : before->second);
    }
    return n;
}

// CPU time and context switches of a process, by thread.
Sample sample(pid_t pid) {
    Sample s;
    s.cpuS = std::max(0.0, bench::statCpuSeconds("/proc/" + std::to_string(pid) + "/stat"));
    std::string line;
    std::error_code ec;
    for (const auto &task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                s.switches[task.path().filename().string()] +=
                    std::stol(line.substr(line.find(':') + 1));
        }
    }
    return s;
}

struct Program {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> cpu, switchesPerS;
};

bool exists(const char *path) {
    return access(path, X_OK) == 0;
}

} // namespace

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string pinply = argc > 3 ? argv[3] : PINPLY_EXE;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "idle_bench: no X display\n");
        return 2;
    }
    bench::ScratchDir dir("pinply-idle");
    const std::string copy = (dir.path / "pinply").string();
    std::filesystem::copy_file(pinply, copy);
    const std::string home = (dir.path / "home").string();
    std::filesystem::create_directories(home);
    chown(home.c_str(), 65534, 65534);

    std::vector<Program> programs = {{"pinply", {copy}, {}, {}}};
    for (int i = 4; i < argc; ++i) {
        const std::string other = (dir.path / ("pinply-" + std::to_string(i))).string();
        std::filesystem::copy_file(argv[i], other);
        programs.push_back({argv[i], {other}, {}, {}});
    }
    if (exists("/usr/bin/mpv"))
        programs.push_back(
            {"mpv --idle --force-window",
             {"/usr/bin/mpv", "--no-config", "--idle", "--force-window", "--ao=null"},
             {},
             {}});
    if (exists("/usr/bin/audacious"))
        programs.push_back(
            {"audacious",
             {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
              "/usr/bin/env", "HOME=" + home, "XDG_RUNTIME_DIR=" + home, "/usr/bin/audacious"},
             {},
             {}});

    for (int r = 0; r < runs; ++r) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program &p = programs[(k + static_cast<std::size_t>(r)) % programs.size()];
            const pid_t pid = bench::spawn(p.command);
            if (pid < 0) {
                std::fprintf(stderr, "idle_bench: cannot start %s\n", p.name.c_str());
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::seconds(5)); // up and settled
            const Sample a = sample(pid);
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const Sample b = sample(pid);
            kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            kill(pid, SIGKILL);
            bench::reap(pid);
            p.cpu.push_back((b.cpuS - a.cpuS) * 1000);
            p.switchesPerS.push_back(double(switchesBetween(a, b)) / seconds);
        }
    }
    std::printf("idle %d s with a window and nothing loaded, median of %d runs:\n", seconds, runs);
    std::printf("  %-28s %10s %18s\n", "", "CPU ms", "context switches/s");
    for (const Program &p : programs)
        std::printf("  %-28s %10.0f %18.1f\n", p.name.c_str(), bench::median(p.cpu),
                    bench::median(p.switchesPerS));
    std::printf("goal: pinply's switches/s at most 2 x mpv's, CPU at most Audacious's\n");
    return 0;
}
