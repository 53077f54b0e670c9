// The intake's folder search next to `find`: builds a tree of about 100 000
// entries (folders of a few hundred files), then times, interleaved, `find`
// over the tree and the finder over it with a handler shaped like the
// intake's: build the entry's path, step the progress window (shown), keep
// the path when its extension is a media one. Prints the medians, the ratio
// (goal: at most 2) and, for reference, the finder with a bare handler and
// the cost of one progress step.
//
// Usage: intake_bench [runs] [folder]   (on an X display, e.g. through
// tests/support/with-x.sh; the tree is made in the folder and removed)
#include "intake/filter.h"
#include "intake/findfile.h"
#include "intake/sinkou.h"
#include "platform/codepage.h"
#include "playback/playlist.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 20 folders of 20 folders of 249 files: 100 020 entries.
std::size_t buildTree(const fs::path &root) {
    static const char *const kinds[] = {".mp3", ".jpg", ".WAV", ".txt", ".mid"};
    std::size_t entries = 0;
    for (int a = 0; a < 20; ++a) {
        const fs::path top = root / ("album " + std::to_string(a));
        fs::create_directories(top);
        ++entries;
        for (int b = 0; b < 20; ++b) {
            const fs::path dir = top / ("disc " + std::to_string(b));
            fs::create_directory(dir);
            ++entries;
            for (int f = 0; f < 249; ++f) {
                const std::string name =
                    dir.string() + "/track " + std::to_string(f) + kinds[f % 5];
                const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) ::close(fd);
                ++entries;
            }
        }
    }
    return entries;
}

double findSeconds(const fs::path &root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string dir = root.string();
    char findName[] = "find";
    char *argv[] = {findName, dir.data(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(t1 - t0).count();
}

struct SearchResult {
    double seconds = 0;
    std::size_t reported = 0, kept = 0, playlistBytes = 0;
};

// The shape of the intake's folder search.
SearchResult searchSeconds(const fs::path &root, bool withDialog) {
    SearchResult r;
    TPlaylist playlist;
    playlist.reset();
    std::string path;
    const plat::CodePage &cp = plat::systemCodePage();
    const auto t0 = Clock::now();
    if (withDialog) TDlgSinkou::startSinkou(true, "ファイル検索中", 0, 999999, 2);
    TFindFile finder;
    finder.SetSearchSubDir(true);
    finder.SetBaseDir(root.string());
    finder.FileMask = "*.*";
    finder.OnFind = [&](TFindFile *sender, const TFindData &data, const std::string &dir, bool &) {
        ++r.reported;
        path.assign(dir).append("/").append(data.fileName());
        if (withDialog && !TDlgSinkou::stepSinkou(true, path)) {
            sender->CancelRequested = true;
            return;
        }
        if (isMediaExtension(path, plat::kPathSeparators, cp)) playlist.append(path);
    };
    finder.Run();
    if (withDialog) TDlgSinkou::endSinkou();
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.kept = playlist.memoFilmei.size();
    r.playlistBytes = playlist.memoFilmei.capacityBytes();
    return r;
}

// A million steps of the shown progress window, drawing at the screen's
// pace as in a search: nanoseconds a step.
double stepNanoseconds() {
    TDlgSinkou::startSinkou(true, "ファイル検索中", 0, 999999, 2);
    const std::string path = "/home/someone/Music/an album of songs/disc 1/track 12.mp3";
    constexpr int kSteps = 999999;
    const auto t0 = Clock::now();
    for (int i = 0; i < kSteps; ++i)
        TDlgSinkou::stepSinkou(true, path);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    TDlgSinkou::endSinkou();
    return seconds * 1e9 / kSteps;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        std::printf("note: no $DISPLAY, the progress window is drawn offscreen\n");
    QApplication app(argc, argv);

    const fs::path root = base / ("pinply-intake-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    const auto b0 = Clock::now();
    const std::size_t entries = buildTree(root);
    std::printf("tree: %zu entries in %s (built in %.1f s)\n", entries, root.c_str(),
                std::chrono::duration<double>(Clock::now() - b0).count());

    // One warm-up of each: the tree is in the cache for every timed run.
    findSeconds(root);
    searchSeconds(root, true);

    std::vector<double> find, search, bare, step;
    SearchResult last;
    for (int i = 0; i < runs; ++i) {
        find.push_back(findSeconds(root));
        last = searchSeconds(root, true);
        search.push_back(last.seconds);
        bare.push_back(searchSeconds(root, false).seconds);
        step.push_back(stepNanoseconds());
    }
    const double f = median(find), s = median(search), b = median(bare);
    std::printf("runs: %d, medians\n", runs);
    std::printf("find:                           %7.1f ms  (%5.0f ns an entry)\n", f * 1e3,
                f * 1e9 / static_cast<double>(entries));
    std::printf("finder + progress + filter:     %7.1f ms  (%5.0f ns an entry; %zu reported, "
                "%zu kept)\n",
                s * 1e3, s * 1e9 / static_cast<double>(entries), last.reported, last.kept);
    std::printf("finder + filter, no window:     %7.1f ms\n", b * 1e3);
    std::printf("ratio search / find:            %7.2f  (goal: at most 2)\n", s / f);
    std::printf("a progress step, drawing at the screen's pace: %.0f ns\n", median(step));
    std::printf("the playlist of the search: %zu entries, %.1f bytes an entry (goal: under 60)\n",
                last.kept,
                static_cast<double>(last.playlistBytes) / static_cast<double>(last.kept));
    fs::remove_all(root);
    return 0;
}
