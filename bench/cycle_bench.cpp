// Threads, open descriptors and resident memory over thousands of device
// opens, the way a user clicking "next" makes them: open, play a moment,
// close, next file (every generated kind in turn). Prints the process's
// figures every 250 opens. With a display (DISPLAY set) the video goes to
// a window, as in the player.
// Usage: cycle_bench [opens (default 3000)] [media folder]
#include "playback/gst_backend.h"

#include <X11/Xlib.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long statusField(const char *name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

int openDescriptors() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n - 3; // ".", ".." and the listing's own
}

std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv) {
    const int opens = argc > 1 ? std::atoi(argv[1]) : 3000;
    const std::string dir = argc > 2 ? argv[2] : PINPLY_BENCH_DIR;
    if (std::system((std::string(PINPLY_GEN_MEDIA) + " '" + dir + "'").c_str()) != 0) return 1;
    std::vector<std::string> files = filesIn(dir + "/ok");
    for (const auto &f : filesIn(dir + "/variants"))
        files.push_back(f);

    media::GstBackend backend;
    Display *dpy = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    Window host = 0;
    if (dpy) {
        host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 360, 248, 0, 0, 0);
        XMapWindow(dpy, host);
        XSync(dpy, False);
        backend.setVideoHost(host);
    }
    std::printf("%d opens over %zu files, video %s, audio output %s\n", opens, files.size(),
                dpy ? "in a window" : "to a fake sink", backend.audioSinkName().c_str());
    std::printf("%8s %8s %8s %10s\n", "opens", "threads", "fds", "RSS KB");
    std::printf("%8d %8ld %8d %10ld\n", 0, statusField("Threads"), openDescriptors(),
                statusField("VmRSS"));
    int failed = 0;
    for (int i = 1; i <= opens; ++i) {
        std::unique_ptr<media::Device> dev;
        if (backend.open(files[size_t(i) % files.size()], dev) != 0) {
            ++failed;
            continue;
        }
        if (host && dev->hasVideo()) {
            dev->setWindow(host);
            TRect r;
            dev->sourceRect(r);
            dev->putDestination(r);
        }
        dev->play();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        int32_t v = 0;
        dev->status(media::StatusItem::Position, v);
        dev->close();
        dev.reset();
        if (i % 250 == 0)
            std::printf("%8d %8ld %8d %10ld\n", i, statusField("Threads"), openDescriptors(),
                        statusField("VmRSS"));
        std::fflush(stdout);
    }
    // The streaming threads go back to GStreamer's pool at each close; the
    // pool lets its idle threads go within a second.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("%8s %8ld %8d %10ld  (2 s after the last close)\n", "", statusField("Threads"),
                openDescriptors(), statusField("VmRSS"));
    if (failed) std::printf("%d opens failed\n", failed);
    if (dpy) XCloseDisplay(dpy);
    return failed ? 1 : 0;
}
