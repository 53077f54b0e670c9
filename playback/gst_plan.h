#pragma once
// The plan for playing one file, made from its bytes before any element sees
// them: how the pipeline is fed (plain filesrc, or an appsrc with part of the
// file or bytes of our own), which elements it must not plug, whether its
// length has to be measured, and the quirks of some elements, fixed on every
// element the pipeline makes.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media::gst {

// What the pipeline reads, where plain filesrc does not serve: an appsrc
// that we feed, in push mode (some demuxers misbehave in pull mode, see
// GstBackend::open), with only the first `size` bytes of the file, or with
// bytes of our own in its place.
struct Feed {
    int fd = -1;
    int64_t start = 0, size = 0; // the bytes of the file fed
    std::string bytes;           // non-empty: these instead of the file
    // Bytes fed in place of the file's own at this offset of the file.
    int64_t patchAt = -1;
    std::string patch;
    bool push = false;

    ~Feed() {
        if (fd >= 0) ::close(fd);
    }
    bool needed(int64_t fileSize) const {
        return push || !bytes.empty() || !patch.empty() || start != 0 || size != fileSize;
    }

    // Sets up one appsrc; each has a read position of its own.
    void attach(GstElement *appsrc);
};

// How a file is to be played, from what it holds.
struct Plan {
    std::shared_ptr<Feed> feed; // null: the file through filesrc
    std::string path;
    std::vector<std::string> skip; // element factories not to plug
    bool prescan = false;          // measure the length by parsing the file
    int64_t statedLength = -1;     // ns, as the file's own times state it
    // The start (stream time) of the accurate seek under way, -1 for none.
    std::atomic<gint64> seekStart{-1};
    bool sound = false;   // a kind of file that never holds pictures
    bool textual = false; // a file that looks like text, not media
    unsigned wavTag = 0;  // a WAV file's format tag
};

// The plan for the file open as `fd` (`size` bytes, `head` its first bytes);
// 0 and the plan, or one of our error codes.
uint32_t planFor(const std::string &path, int fd, int64_t size, const std::string &head,
                 std::unique_ptr<Plan> &plan);

// The code a failed open reports, from what the plan knows of the file:
// text is no media, and a WAV codec nothing here decodes wants a plug-in.
uint32_t explainFailure(const Plan &plan, uint32_t code);

// Every element playbin, decodebin or parsebin creates passes here.
void setUpElement(GstElement *element, const Plan *plan);

} // namespace media::gst
