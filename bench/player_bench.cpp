// Playing a 20-second MP3 in the real player, next to `gst-play-1.0` on the
// same file in the same run: CPU time (user + system) and peak memory of each
// process, and their ratios (goals: CPU within 1.2 x, memory within 1.3 x).
//
// Both play through the same audio output: the one the player's back end
// picks on this machine (with no sound device, a fake sink that keeps real
// time). The player is started as a user would start it, with the file as
// its argument, and closed with SIGTERM once the file has played; gst-play-1.0
// ends by itself.
//
// Usage: player_bench [runs] [pinply]   (needs $DISPLAY)
#include "bench/app_bench_util.h"
#include "playback/gst_backend.h"

#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 20;

bool makeMp3(const std::string &path) {
    // A tune of alternating notes, so that the decoder has real work to do.
    const std::string expr = "0.3*sin(2*PI*t*(440+220*mod(floor(t*4)\\,3)))+0.1*sin(2*PI*t*110)";
    const pid_t pid = bench::spawn(
        {"/usr/bin/ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
         "aevalsrc=exprs=" + expr + "|" + expr + ":s=44100:d=" + std::to_string(kSeconds), "-c:a",
         "libmp3lame", "-b:a", "128k", path});
    return pid > 0 && bench::reap(pid).status == 0;
}

struct Run {
    bench::Usage usage;
    double wallS = 0;
};

Run playInPlayer(const std::string &exe, const std::string &file) {
    Run r;
    const auto t0 = bench::Clock::now();
    const pid_t pid = bench::spawn({exe, file});
    if (pid < 0) return r;
    // The file starts as the window is shown; give it its length and a
    // little more, then close the player as the session would.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSeconds * 1000 + 1500));
    kill(pid, SIGTERM);
    r.usage = bench::reap(pid);
    r.wallS = bench::msBetween(t0, bench::Clock::now()) / 1000;
    return r;
}

Run playInGstPlay(const std::string &sink, const std::string &file) {
    Run r;
    const auto t0 = bench::Clock::now();
    const pid_t pid = bench::spawn(
        {"/usr/bin/gst-play-1.0", "--no-interactive", "-q", "--audiosink", sink, file});
    if (pid < 0) return r;
    r.usage = bench::reap(pid);
    r.wallS = bench::msBetween(t0, bench::Clock::now()) / 1000;
    return r;
}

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
    const std::string player = (dir.path / "pinply").string();
    std::filesystem::copy_file(pinply, player);
    if (!makeMp3(mp3)) {
        std::fprintf(stderr, "player_bench: could not make the MP3 (ffmpeg)\n");
        return 1;
    }
    std::string sink = media::GstBackend().audioSinkName();
    if (sink == "fakesink") sink = "fakesink sync=true";

    std::vector<double> pCpu, gCpu, pMem, gMem;
    std::printf("playing a %d s MP3, audio output \"%s\"\n", kSeconds, sink.c_str());
    std::printf("  run  program        cpu s   peak MB   wall s\n");
    for (int i = 0; i < runs; ++i) {
        const bool playerFirst = i % 2 == 0;
        Run p, g;
        if (playerFirst) {
            p = playInPlayer(player, mp3);
            g = playInGstPlay(sink, mp3);
        } else {
            g = playInGstPlay(sink, mp3);
            p = playInPlayer(player, mp3);
        }
        for (const auto &[name, r] : {std::pair{"pinply", p}, std::pair{"gst-play-1.0", g}})
            std::printf("  %3d  %-12s %7.2f  %8.1f  %7.1f\n", i + 1, name, r.usage.cpuS,
                        static_cast<double>(r.usage.maxRssKb) / 1024, r.wallS);
        if (g.wallS < kSeconds - 1) {
            std::fprintf(stderr, "player_bench: gst-play-1.0 ended early (%.1f s)\n", g.wallS);
            return 1;
        }
        pCpu.push_back(p.usage.cpuS);
        gCpu.push_back(g.usage.cpuS);
        pMem.push_back(static_cast<double>(p.usage.maxRssKb) / 1024);
        gMem.push_back(static_cast<double>(g.usage.maxRssKb) / 1024);
    }
    const double pc = bench::median(pCpu), gc = bench::median(gCpu);
    const double pm = bench::median(pMem), gm = bench::median(gMem);
    std::printf("medians of %d runs:\n", runs);
    std::printf("  CPU time     pinply %.2f s, gst-play-1.0 %.2f s, ratio %.2f (goal <= 1.20)\n",
                pc, gc, pc / gc);
    std::printf("  peak memory  pinply %.1f MB, gst-play-1.0 %.1f MB, ratio %.2f (goal <= 1.30)\n",
                pm, gm, pm / gm);
    return 0;
}
