// Which sound output the back end tries, decided from the sound server's
// socket and the device nodes that are there, without loading a plug-in.
#include "playback/gst_startup.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A listening Unix socket at `path`, as a sound server leaves one.
void makeSocket(const fs::path &path) {
    fs::create_directories(path.parent_path());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr was zeroed, so copying at most size - 1 bytes leaves the path terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << path;
    close(fd); // the name stays in the folder
}

// An ordinary file: the device nodes and the not-a-socket case need only a name to exist.
void makeFile(const fs::path &path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path).put('x');
}

TEST(SoundOutput, TakenFromWhatIsThere) {
    // mkdtemp makes a fresh folder; each row then gets its own numbered run and snd folders
    // beneath it, so nothing made for one row is seen by the next.
    char tmpl[] = "/tmp/pinply-sound-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    // Expected: a PULSE_SERVER value or either server's socket gives pulsesink, even with a device
    // there; a playback node (ending in p) alone gives alsasink; a capture node, no node, or a
    // plain file at the PulseAudio socket's path gives the empty string.
    struct Row {
        const char *what;
        const char *pulseServer;
        std::vector<fs::path> sockets, nodes;
        const char *expected;
    } rows[] = {
        {"nothing at all", nullptr, {}, {}, ""},
        {"a server named in PULSE_SERVER", "tcp:host", {}, {}, "pulsesink"},
        {"PulseAudio's socket", nullptr, {"pulse/native"}, {}, "pulsesink"},
        {"PipeWire's socket", nullptr, {"pipewire-0"}, {}, "pulsesink"},
        {"a playback device", nullptr, {}, {"controlC0", "pcmC0D0p"}, "alsasink"},
        {"a server and a device: the server", nullptr, {"pulse/native"}, {"pcmC0D0p"}, "pulsesink"},
        {"a capture device only", nullptr, {}, {"controlC0", "pcmC0D0c"}, ""},
        {"a plain file where the socket would be", nullptr, {}, {}, ""},
    };
    int n = 0;
    for (const Row &r : rows) {
        const fs::path run = root / std::to_string(n) / "run",
                       dev = root / std::to_string(n++) / "snd";
        fs::create_directories(run);
        for (const auto &s : r.sockets)
            makeSocket(run / s);
        for (const auto &d : r.nodes)
            makeFile(dev / d);
        // The plain-file row is found by its text and gets an ordinary file named pulse/native
        // instead of a socket.
        if (std::string(r.what).find("plain file") != std::string::npos)
            makeFile(run / "pulse/native");
        EXPECT_EQ(media::gst::soundOutputFor(r.pulseServer, run, dev), r.expected) << r.what;
    }
    fs::remove_all(root);
}

} // namespace
