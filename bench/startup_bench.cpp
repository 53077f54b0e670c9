// Start-up of the player next to two yardsticks: a bare Qt 6 borderless
// window, and the same window showing one line of Japanese text in the
// player's font (the font set-up is paid by any window that shows text). The
// time from starting a program to its window being mapped, over several
// runs, interleaved, each program started the same way (a copy in a folder of
// its own, so the player reads its own settings file there). The player runs
// twice in each round: without a session bus, and with a private one on
// which it registers as an MPRIS player. Prints the medians and the ratios
// (goals: at most 1.15 next to the window with text, at most 1.10 with the
// bus next to without).
//
// Usage: startup_bench [runs] [pinply] [bare_window]   (needs $DISPLAY)
#include "bench/app_bench_util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Display *dpy = nullptr;

unsigned long pidOf(Window w) {
    static const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0, pid = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data && n == 1 && format == 32)
        pid = *reinterpret_cast<unsigned long *>(data);
    if (data) XFree(data);
    return pid;
}

// Whether the window, or a window inside it (the client within a window
// manager's frame), belongs to the process.
bool ownedBy(Window w, pid_t pid, int depth = 0) {
    if (pidOf(w) == static_cast<unsigned long>(pid)) return true;
    if (depth >= 3) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = ownedBy(children[i], pid, depth + 1);
    if (children) XFree(children);
    return found;
}

// Starts the program and returns the milliseconds until a top-level window of
// it is mapped (-1 when none came within 20 s). The program is then killed.
double timeToMap(const std::vector<std::string> &command) {
    XSync(dpy, True); // forget earlier events
    const auto t0 = bench::Clock::now();
    const pid_t pid = bench::spawn(command);
    if (pid < 0) return -1;
    double ms = -1;
    const auto deadline = t0 + std::chrono::seconds(20);
    while (ms < 0 && bench::Clock::now() < deadline) {
        if (!XPending(dpy)) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ownedBy(ev.xmap.window, pid))
            ms = bench::msBetween(t0, bench::Clock::now());
    }
    kill(pid, SIGKILL);
    bench::reap(pid);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string pinply = argc > 2 ? argv[2] : PINPLY_EXE;
    const std::string bare = argc > 3 ? argv[3] : BARE_WINDOW_EXE;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return 2;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // windows vanish
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

    bench::ScratchDir playerDir("pinply-startup"), bareDir("bare-startup");
    const std::string playerCopy = (playerDir.path / "pinply").string();
    const std::string bareCopy = (bareDir.path / "bare_window").string();
    std::filesystem::copy_file(pinply, playerCopy);
    std::filesystem::copy_file(bare, bareCopy);

    // A session bus of our own for the runs that have one.
    std::string busAddress;
    long busPid = 0;
    if (FILE *f = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r")) {
        char line[512] = {};
        if (std::fgets(line, sizeof line, f)) busAddress = line;
        if (std::fgets(line, sizeof line, f)) busPid = std::atol(line);
        pclose(f);
    }
    while (!busAddress.empty() && (busAddress.back() == '\n' || busAddress.back() == '\r'))
        busAddress.pop_back();
    if (busAddress.empty() || busPid <= 0) {
        std::fprintf(stderr, "startup_bench: no private session bus (dbus-daemon)\n");
        return 2;
    }
    struct StopBus {
        long pid;
        ~StopBus() { kill(static_cast<pid_t>(pid), SIGTERM); }
    } stopBus{busPid};

    const std::vector<std::vector<std::string>> commands = {
        {playerCopy}, {bareCopy}, {bareCopy, "--text"}, {playerCopy}};
    const char *names[] = {"pinply", "bare window", "bare window with text",
                           "pinply on a session bus"};
    const bool onBus[] = {false, false, false, true};
    auto timeOf = [&](std::size_t which) {
        if (onBus[which])
            setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        return timeToMap(commands[which]);
    };
    // One start of each first, unmeasured: caches warm up the same way.
    for (std::size_t k = 0; k < commands.size(); ++k)
        if (timeOf(k) < 0) {
            std::fprintf(stderr, "startup_bench: a window did not appear\n");
            return 1;
        }
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < runs; ++i) {
        // Rotate the order so that none always follows another.
        for (std::size_t k = 0; k < commands.size(); ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(i)) % commands.size();
            const double ms = timeOf(which);
            if (ms < 0) {
                std::fprintf(stderr, "startup_bench: a window did not appear\n");
                return 1;
            }
            times[which].push_back(ms);
        }
    }
    std::printf("start to mapped window, median of %d runs:\n", runs);
    for (std::size_t k = 0; k < commands.size(); ++k)
        std::printf("  %-22s %8.1f ms  (min %.1f, max %.1f)\n", names[k], bench::median(times[k]),
                    *std::min_element(times[k].begin(), times[k].end()),
                    *std::max_element(times[k].begin(), times[k].end()));
    const double mp = bench::median(times[0]);
    std::printf("  pinply / bare window            %5.2f\n", mp / bench::median(times[1]));
    std::printf("  pinply / bare window with text  %5.2f   (goal <= 1.15)\n",
                mp / bench::median(times[2]));
    std::printf("  pinply with bus / without bus   %5.2f   (goal <= 1.10)\n",
                bench::median(times[3]) / mp);
    XCloseDisplay(dpy);
    return 0;
}
