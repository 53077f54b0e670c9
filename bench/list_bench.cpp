// A list of 200 sound files of 0.2 s played through: the player next to mpv
// and gst-play-1.0 on the same files, in one run, interleaved, medians. Each
// program plays the 200 files and then a 201st, the sentinel; the time from
// the first file being opened to the sentinel being opened is the list's
// playing time, watched the same way for all three (which file each process
// holds open). Prints the totals, their ratios, and the gap a change of file
// costs: (total - 200 x 0.2 s) / 200.
//
// Usage: list_bench [runs=3] [pinply]   (needs $DISPLAY)
#include "bench/app_bench_util.h"
#include "playback/gst_backend.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int kFiles = 200;
constexpr double kSeconds = 0.2;

// 0.2 s of a tone, 16-bit mono PCM at 44.1 kHz.
void writeWav(const std::string &path, int note) {
    const uint32_t rate = 44100, frames = uint32_t(rate * kSeconds), bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    const double hz = 220.0 * std::pow(2.0, (note % 24) / 12.0);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * hz * i / rate))));
}

// Which of the files the process holds open now ("" for none).
std::string openFile(pid_t pid, const std::string &folder) {
    std::error_code ec;
    for (const auto &e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (target.rfind(folder, 0) == 0) return target;
    }
    return {};
}

// Seconds from the first file opened to the sentinel opened; -1 on failure.
double playThrough(const std::vector<std::string> &command, const std::string &folder,
                   const std::string &first, const std::string &sentinel) {
    const pid_t pid = bench::spawn(command);
    if (pid < 0) return -1;
    bench::Clock::time_point t0{};
    bool started = false;
    double seconds = -1;
    const auto deadline = bench::Clock::now() + std::chrono::seconds(300);
    while (bench::Clock::now() < deadline) {
        const std::string now = openFile(pid, folder);
        if (!started && now == first) {
            t0 = bench::Clock::now();
            started = true;
        }
        if (started && now == sentinel) {
            seconds = bench::msBetween(t0, bench::Clock::now()) / 1000;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGKILL);
    bench::reap(pid);
    return seconds;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string pinply = argc > 2 ? argv[2] : PINPLY_EXE;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "list_bench: needs an X display\n");
        return 2;
    }
    bench::ScratchDir dir("pinply-listbench");
    const std::string folder = (dir.path / "list").string() + "/";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i <= kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d.wav", i);
        files.push_back(folder + name);
        writeWav(files.back(), i);
    }
    const std::string player = (dir.path / "pinply").string();
    std::filesystem::copy_file(pinply, player);
    const std::string sink = media::GstBackend().audioSinkName();

    struct Program {
        std::string name;
        std::vector<std::string> command;
        std::vector<double> totals;
    };
    std::vector<Program> programs = {
        {"pinply", {player}, {}},
        {"mpv", {"/usr/bin/mpv", "--no-config", "--no-video", "--ao=null"}, {}},
        {"gst-play-1.0",
         {"/usr/bin/gst-play-1.0", "--no-interactive", "-q", "--audiosink",
          sink == "fakesink" ? "fakesink sync=true" : sink},
         {}},
    };
    for (Program &p : programs)
        p.command.insert(p.command.end(), files.begin(), files.end());

    for (int r = 0; r < runs; ++r)
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program &p = programs[(k + std::size_t(r)) % programs.size()];
            const double s = playThrough(p.command, folder, files.front(), files.back());
            if (s < 0) {
                std::fprintf(stderr, "list_bench: %s did not play the list through\n",
                             p.name.c_str());
                return 1;
            }
            p.totals.push_back(s);
        }
    std::printf("%d files of %.1f s through (audio: %s), median of %d runs:\n", kFiles, kSeconds,
                sink.c_str(), runs);
    const double mpv = bench::median(programs[1].totals);
    for (const Program &p : programs) {
        const double t = bench::median(p.totals);
        std::printf("  %-14s %7.2f s  %6.1f ms a change of file  %5.2f x mpv\n", p.name.c_str(), t,
                    (t - kFiles * kSeconds) * 1000 / kFiles, t / mpv);
    }
    std::printf("goal: pinply at most 1.1 x mpv\n");
    return 0;
}
