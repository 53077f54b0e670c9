// The time an open of one file takes in the GStreamer device (prepared to
// play, without a display), as the median of several opens. Made for big
// files: a 1 GB MPEG program stream is made here when no file is given.
// Usage: open_bench [runs=5] [file]
#include "playback/gst_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    using Clock = std::chrono::steady_clock;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string file = argc > 2 ? argv[2] : "";
    if (file.empty()) {
        // 1 GB of a short DVD stream repeated, its times running on.
        file = PINPLY_BENCH_DIR "/big.mpg";
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(PINPLY_BENCH_DIR);
            const std::string cmd =
                std::string(PINPLY_GEN_MEDIA " " PINPLY_BENCH_DIR "/media >/dev/null && ") +
                "ffmpeg -hide_banner -loglevel error -nostdin -y -stream_loop 5200 -i " +
                PINPLY_BENCH_DIR "/media/variants/dvd.mpg -c copy -f dvd " + file;
            if (std::system(cmd.c_str()) != 0) return 1;
        }
    }
    media::GstBackend backend;
    std::vector<double> ms;
    int32_t length = 0;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<media::Device> device;
        const auto t0 = Clock::now();
        const uint32_t rc = backend.open(file, device);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (rc != 0) {
            std::printf("open failed: %u\n", rc);
            return 1;
        }
        device->status(media::StatusItem::Length, length);
        device->close();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s (%.0f MB): open %.0f ms (median of %d), length %d ms\n", file.c_str(),
                double(std::filesystem::file_size(file)) / (1 << 20), ms[ms.size() / 2], runs,
                length);
    return 0;
}
