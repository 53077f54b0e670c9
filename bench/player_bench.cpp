// Playing a 20-second MP3 and a 20-second 640 x 480 MPEG-1 video (with
// MPEG audio) in the real player, next to gst-play-1.0, mpv and cvlc (where
// installed) on the same files in the same run, the programs' order turning
// from run to run: CPU time (user + system) and peak memory of each process
// (for the player also its UI thread alone), medians, and the player's ratios
// to gst-play-1.0 (goals: CPU at most 1.0 x, memory at most 1.1 x).
//
// All play through the same audio output: the one the player's back end
// picks on this machine (with no sound device, a fake sink that keeps real
// time, and the peers' null outputs). Pictures go to the X server with plain
// XImages everywhere (ximagesink, mpv's x11 output, VLC's xcb output). The
// player is started as a user would start it, with the file as its argument,
// and closed with SIGTERM once the file has played; the peers end by
// themselves; cvlc, which refuses to run as root, plays as nobody.
//
// Usage: player_bench [runs] [pinply [another-pinply...]]
//   (needs $DISPLAY; further players, an earlier build say, play beside the
//   first in the same rounds, each under its path)
#include "bench/app_bench_util.h"
#include "playback/gst_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 20;

bool ffmpeg(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"/usr/bin/ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = bench::spawn(all);
    return pid > 0 && bench::reap(pid).status == 0;
}

// A tune of alternating notes, so that the decoder has real work to do.
std::string tune() {
    const std::string expr = "0.3*sin(2*PI*t*(440+220*mod(floor(t*4)\\,3)))+0.1*sin(2*PI*t*110)";
    return "aevalsrc=exprs=" + expr + "|" + expr + ":s=44100:d=" + std::to_string(kSeconds);
}

bool makeMp3(const std::string &path) {
    return ffmpeg({"-f", "lavfi", "-i", tune(), "-c:a", "libmp3lame", "-b:a", "128k", path});
}

// Moving pictures at 25 frames a second, as a camera's MPEG-1 would be.
bool makeMpeg(const std::string &path) {
    return ffmpeg({"-f", "lavfi", "-i",
                   "testsrc2=size=640x480:rate=25:duration=" + std::to_string(kSeconds), "-f",
                   "lavfi", "-i", tune(), "-c:v", "mpeg1video", "-b:v", "1500k", "-c:a", "mp2",
                   "-b:a", "192k", "-f", "mpeg", path});
}

struct Run {
    bench::Usage usage;
    double wallS = 0;
    double mainThreadS = -1; // the player's UI thread alone (-1: not measured)
};

// CPU time (user + system) of a process's first thread, its UI thread.
double mainThreadCpu(pid_t pid) {
    return bench::statCpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                                 "/stat");
}

Run runToEnd(const std::vector<std::string> &args) {
    Run r;
    const auto t0 = bench::Clock::now();
    const pid_t pid = bench::spawn(args);
    if (pid < 0) return r;
    r.usage = bench::reap(pid);
    r.wallS = bench::msBetween(t0, bench::Clock::now()) / 1000;
    return r;
}

Run playInPlayer(const std::string &exe, const std::string &file) {
    Run r;
    const auto t0 = bench::Clock::now();
    const pid_t pid = bench::spawn({exe, file});
    if (pid < 0) return r;
    // The file starts as the window is shown; give it its length and a
    // little more, then close the player as the session would.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSeconds * 1000 + 1500));
    r.mainThreadS = mainThreadCpu(pid);
    kill(pid, SIGTERM);
    r.usage = bench::reap(pid);
    r.wallS = bench::msBetween(t0, bench::Clock::now()) / 1000;
    return r;
}

struct Peer {
    std::string name;
    std::function<Run(const std::string &)> play;
};

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string pinply = argc > 2 ? argv[2] : PINPLY_EXE;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "player_bench: needs an X display\n");
        return 2;
    }
    bench::ScratchDir dir("pinply-playbench");
    const std::string mp3 = (dir.path / "twenty.mp3").string();
    const std::string mpeg = (dir.path / "twenty.mpg").string();
    const std::string player = (dir.path / "pinply").string();
    std::filesystem::copy_file(pinply, player);
    if (!makeMp3(mp3) || !makeMpeg(mpeg)) {
        std::fprintf(stderr, "player_bench: could not make the media (ffmpeg)\n");
        return 1;
    }
    const std::string ours = media::GstBackend().audioSinkName();
    const bool silent = ours == "fakesink";
    const std::string gstSink = silent ? "fakesink sync=true" : ours;
    const std::string mpvAo = silent ? "null" : ours == "pulsesink" ? "pulse" : "alsa";
    const std::string vlcAout = silent ? "dummy" : ours == "pulsesink" ? "pulse" : "alsa";

    std::vector<Peer> peers = {
        {"pinply", [&](const std::string &f) { return playInPlayer(player, f); }},
        {"gst-play-1.0",
         [&](const std::string &f) {
             return runToEnd({"/usr/bin/gst-play-1.0", "--no-interactive", "-q", "--audiosink",
                              gstSink, "--videosink", "ximagesink", f});
         }},
        {"mpv",
         [&](const std::string &f) {
             return runToEnd({"/usr/bin/mpv", "--no-config", "--really-quiet", "--ao=" + mpvAo,
                              "--vo=x11", "--hwdec=no", f});
         }},
    };
    for (int i = 3; i < argc; ++i) {
        const std::string other = (dir.path / ("pinply-" + std::to_string(i))).string();
        std::filesystem::copy_file(argv[i], other);
        peers.push_back({argv[i], [=](const std::string &f) { return playInPlayer(other, f); }});
    }
    if (access("/usr/bin/cvlc", X_OK) == 0) {
        // VLC refuses to run as root: it plays as nobody, with a home of its
        // own, from a folder anyone may read.
        const std::string home = (dir.path / "home").string();
        std::filesystem::create_directories(home);
        chown(home.c_str(), 65534, 65534);
        chmod(dir.path.c_str(), 0755);
        peers.push_back({"cvlc", [=](const std::string &f) {
                             return runToEnd({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", "/usr/bin/env", "HOME=" + home,
                                              "XDG_RUNTIME_DIR=" + home, "/usr/bin/cvlc",
                                              "--play-and-exit", "--quiet", "--aout=" + vlcAout,
                                              "--vout=xcb_x11", f});
                         }});
    } else {
        std::printf("(cvlc is not installed: no VLC figures)\n");
    }

    std::printf("audio output \"%s\"; %d runs, the programs' order turning\n", ours.c_str(), runs);
    for (const auto &[label, file] :
         {std::pair{"20 s MP3", mp3}, std::pair{"20 s MPEG-1 video", mpeg}}) {
        std::map<std::string, std::vector<double>> cpu, mem, ui;
        std::printf("%s:\n  run  program        cpu s   peak MB   wall s\n", label);
        for (int i = 0; i < runs; ++i) {
            for (size_t k = 0; k < peers.size(); ++k) {
                const Peer &peer = peers[(k + size_t(i)) % peers.size()];
                const Run r = peer.play(file);
                const double mb = static_cast<double>(r.usage.maxRssKb) / 1024;
                std::printf("  %3d  %-12s %7.2f  %8.1f  %7.1f", i + 1, peer.name.c_str(),
                            r.usage.cpuS, mb, r.wallS);
                if (r.mainThreadS >= 0) {
                    std::printf("   UI thread %.2f s", r.mainThreadS);
                    ui[peer.name].push_back(r.mainThreadS);
                }
                std::printf("\n");
                if (peer.name != "pinply" && r.wallS < kSeconds - 1)
                    std::printf("       (%s ended early: its figures are not comparable)\n",
                                peer.name.c_str());
                cpu[peer.name].push_back(r.usage.cpuS);
                mem[peer.name].push_back(mb);
            }
        }
        std::printf("  medians:\n");
        for (const auto &peer : peers) {
            if (ui.count(peer.name))
                std::printf("    %-12s cpu %.2f s  peak %.1f MB  UI thread %.3f s\n",
                            peer.name.c_str(), bench::median(cpu[peer.name]),
                            bench::median(mem[peer.name]), bench::median(ui[peer.name]));
            else
                std::printf("    %-12s cpu %.2f s  peak %.1f MB\n", peer.name.c_str(),
                            bench::median(cpu[peer.name]), bench::median(mem[peer.name]));
        }
        const double gc = bench::median(cpu["gst-play-1.0"]),
                     gm = bench::median(mem["gst-play-1.0"]);
        std::printf(
            "  pinply / gst-play-1.0: CPU %.2f (goal <= 1.00), memory %.2f (goal <= 1.10)\n",
            bench::median(cpu["pinply"]) / gc, bench::median(mem["pinply"]) / gm);
    }
    return 0;
}
