// How many of the generated media play to their end: in this player's
// media device, in GStreamer's playbin with its default ranks (gst-launch-1.0)
// and in mpv, side by side, file by file (every kind the accepted extensions
// carry: tools/gen_media.sh, folders ok/ and variants/). No display and no
// sound output: pictures and sound go to fake sinks, in real time.
// Usage: variants_bench [media folder]
#include "playback/gst_backend.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Plays a file to its end on the device, polling as the player does; exit
// status 0 when it stopped at its length.
int playToEnd(const char *path) {
    media::GstBackend backend;
    std::unique_ptr<media::Device> dev;
    if (backend.open(path, dev) != 0) return 1;
    int32_t mode = media::ModePlay, pos = 0, len = 0;
    if (dev->play() != 0) return 2;
    while (mode == media::ModePlay) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (dev->status(media::StatusItem::Mode, mode) != 0) return 2;
    }
    dev->status(media::StatusItem::Position, pos);
    dev->status(media::StatusItem::Length, len);
    return pos == len && len > 0 ? 0 : 3;
}

// Runs a command; true when it ends with status 0 within the time given.
bool runs(const std::vector<std::string> &argv, int seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char *> av;
        for (const auto &a : argv)
            av.push_back(const_cast<char *>(a.c_str()));
        av.push_back(nullptr);
        execvp(av[0], av.data());
        _exit(127);
    }
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--play") return playToEnd(argv[2]);
    // Absolute: the folder also goes into file URIs.
    const std::string dir = fs::absolute(argc > 1 ? argv[1] : PINPLY_BENCH_DIR).string();
    if (std::system((std::string(PINPLY_GEN_MEDIA) + " '" + dir + "'").c_str()) != 0) return 1;
    std::vector<fs::path> files;
    for (const char *sub : {"ok", "variants"})
        for (const auto &e : fs::directory_iterator(fs::path(dir) / sub))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());

    // GStreamer's own ranks for playbin.
    unsetenv("GST_PLUGIN_FEATURE_RANK");
    std::printf("%-28s %8s %10s %6s\n", "file", "ours", "playbin", "mpv");
    std::fflush(stdout); // not to be written again by the children
    int ours = 0, playbin = 0, mpv = 0;
    for (const auto &f : files) {
        const std::string name = f.parent_path().filename().string() + "/" + f.filename().string();
        const bool a = runs({argv[0], "--play", f.string()}, 20);
        const bool b = runs({"gst-launch-1.0", "-q", "playbin", "uri=file://" + f.string(),
                             "audio-sink=fakesink sync=true", "video-sink=fakesink sync=true"},
                            20);
        const bool c = runs(
            {"mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=null", f.string()}, 20);
        ours += a;
        playbin += b;
        mpv += c;
        std::printf("%-28s %8s %10s %6s\n", name.c_str(), a ? "plays" : "FAILS",
                    b ? "plays" : "FAILS", c ? "plays" : "FAILS");
        std::fflush(stdout);
    }
    std::printf("\nplayed to their end, of %zu: ours %d, playbin (default ranks) %d, mpv %d\n",
                files.size(), ours, playbin, mpv);
    return 0;
}
