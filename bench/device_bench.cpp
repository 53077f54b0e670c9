// Figures of the GStreamer media device:
//  - per kind of file, the median time of an open (prepared to play);
//  - the cost of a status question while a medium plays;
//  - CPU time and peak memory of playing a 20 s MP3 without a display or a
//    sound output, next to `mpv --no-video --ao=null` on the same file.
// Usage: device_bench [media folder]   (default: generated into the build tree)
#include "playback/gst_backend.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds as a double, so opens that take under a millisecond keep their fraction.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int run(const std::string &cmd) {
    return std::system(cmd.c_str());
}

// Plays a file to its end the way the player does: a status poll of seven
// questions five times a second.
int playToEnd(const char *path) {
    media::GstBackend backend;
    std::unique_ptr<media::Device> dev;
    // A non-zero code is a failed open; errorText turns that code into the message printed here.
    if (uint32_t rc = backend.open(path, dev)) {
        std::fprintf(stderr, "open failed: %s\n", backend.errorText(rc).c_str());
        return 1;
    }
    dev->play();
    // Mode starts as ModePlay so the loop runs at least once. It ends once a Mode answer is
    // anything other than playing. Each pass asks Mode three times, Position twice and Length
    // twice, the seven questions of one poll.
    int32_t mode = media::ModePlay, pos = 0, len = 0;
    while (mode == media::ModePlay) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 3; ++i)
            dev->status(media::StatusItem::Mode, mode);
        for (int i = 0; i < 2; ++i)
            dev->status(media::StatusItem::Position, pos);
        for (int i = 0; i < 2; ++i)
            dev->status(media::StatusItem::Length, len);
    }
    dev->close();
    // Exit 0 only when the last position read equals the length; the parent reads this back as the
    // child's exit status.
    return pos == len ? 0 : 2;
}

struct Usage {
    double cpuS = 0, wallS = 0;
    long maxRssKb = 0;
    int status = -1;
};

// The child runs the command through execvp, so a bare name like "mpv" is looked up on PATH. It
// calls _exit(127) when exec fails, so the copied parent never runs on. wait4 returns the rusage
// of that one child, and the wall time includes the fork and exec.
Usage measureChild(const std::vector<std::string> &argv) {
    Usage u;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    u.wallS = msSince(t0) / 1000;
    u.cpuS = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.maxRssKb = ru.ru_maxrss;
    // A child ended by a signal reports -1 instead of an exit code.
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return u;
}

// Takes the element at index size/2 after sorting. With an even count that is the upper middle:
// {3,1,2,5} sorts to {1,2,3,5} and gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // In "--play" mode the bench runs as the child that the comparison below measures with its own
    // argv[0].
    if (argc == 3 && std::string(argv[1]) == "--play") return playToEnd(argv[2]);

    std::string dir = argc > 1 ? argv[1] : PINPLY_BENCH_DIR;
    if (run(std::string(PINPLY_GEN_MEDIA) + " '" + dir + "'") != 0) return 1;
    const std::string mp3 = dir + "/long.mp3";
    // The 20 s MP3 is made only when no readable one is already there, so later runs reuse it.
    if (access(mp3.c_str(), R_OK) != 0 &&
        run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
            "'sine=frequency=440:sample_rate=44100:duration=20' -ac 2 -c:a libmp3lame "
            "-b:a 128k '" +
            mp3 + "'") != 0)
        return 1;

    // First, while this process is still small: a child's peak memory
    // starts from its parent's size at the fork.
    std::printf("playing %s (20 s) to the end, no display, no sound output:\n", mp3.c_str());
    // This measurement runs before the backend and the open loop below grow this process.
    Usage ours = measureChild({argv[0], "--play", mp3});
    Usage mpv =
        measureChild({"mpv", "--no-video", "--ao=null", "--really-quiet", "--no-config", mp3});
    std::printf("  %-8s %8s %8s %12s %6s\n", "", "wall s", "CPU s", "peak RSS KB", "exit");
    std::printf("  %-8s %8.2f %8.3f %12ld %6d\n", "ours", ours.wallS, ours.cpuS, ours.maxRssKb,
                ours.status);
    std::printf("  %-8s %8.2f %8.3f %12ld %6d\n", "mpv", mpv.wallS, mpv.cpuS, mpv.maxRssKb,
                mpv.status);
    // The ratio line is skipped when mpv used nothing measurable, for example when exec failed
    // with 127. This also keeps both divisions away from zero.
    if (mpv.cpuS > 0 && mpv.maxRssKb > 0)
        std::printf("  ratio    CPU %.2f x, peak memory %.2f x mpv's\n", ours.cpuS / mpv.cpuS,
                    double(ours.maxRssKb) / double(mpv.maxRssKb));
    std::printf("\n");
    media::GstBackend backend;
    std::printf("audio output: %s\n\n", backend.audioSinkName().c_str());
    std::printf("%-12s %10s\n", "file", "open (ms)");
    const char *files[] = {"song.mid",  "song.rmi",  "song.midi", "clip.asf", "clip.wm",
                           "tone.wma",  "clip.wmv",  "tone.wav",  "tone.snd", "tone.au",
                           "tone.aif",  "tone.aifc", "tone.aiff", "tone.mp3", "clip.avi",
                           "clip.mpeg", "clip.mpg",  "clip.m1v",  "tone.mp2", "tone.mpa",
                           "clip.mpe",  "tone.mpga"};
    for (const char *f : files) {
        std::vector<double> times;
        std::string path = dir + "/ok/" + f;
        // Seven opens per file, so the median is the fourth fastest. A failed open is still timed
        // before the break, so that file's median covers fewer samples.
        for (int i = 0; i < 7; ++i) {
            // Declaring dev inside the loop destroys each device before the next open starts.
            std::unique_ptr<media::Device> dev;
            auto t0 = Clock::now();
            uint32_t rc = backend.open(path, dev);
            times.push_back(msSince(t0));
            if (rc) {
                std::printf("%-12s failed: %s\n", f, backend.errorText(rc).c_str());
                break;
            }
        }
        std::printf("%-12s %10.1f\n", f, median(times));
    }

    {
        std::unique_ptr<media::Device> dev;
        backend.open(mp3, dev);
        dev->play();
        // The short wait lets playback get under way before the questions are timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int n = 1000000;
        int32_t v = 0;
        long sum = 0;
        std::printf("\nstatus question while playing (mean of %d):\n", n);
        for (auto [name, item] : {std::pair{"Mode", media::StatusItem::Mode},
                                  std::pair{"Position", media::StatusItem::Position},
                                  std::pair{"Length", media::StatusItem::Length}}) {
            auto t0 = Clock::now();
            for (int i = 0; i < n; ++i) {
                dev->status(item, v);
                sum += v;
            }
            // Elapsed ms times 1e6 over n gives nanoseconds per question.
            std::printf("  %-9s %8.1f ns\n", name, msSince(t0) * 1e6 / n);
        }
        dev->close();
        // The sum depends on every answer, so the status calls cannot be dropped as having no
        // effect.
        if (sum == 42) std::printf(" ");
    }

    // The exit code reflects only whether our own child played the file to its end.
    return ours.status == 0 ? 0 : 1;
}
