#pragma once
// A simulated media back end for tests: time stands still until the test
// advances it, and every file behaves as scripted (length, picture size,
// failures). It keeps a log of the commands its devices received.
#include "playback/media_backend.h"

#include <map>
#include <string>
#include <vector>

namespace media {

struct SimScript {
    int32_t lengthMs = 10000;
    int32_t videoW = 0, videoH = 0; // 0 x 0: sound only
    uint32_t openError = 0;         // the open fails with this code
    uint32_t playError = 0;         // play fails with this code
    uint32_t statusError = 0;       // every status question fails with this code
};

class SimBackend : public Backend {
  public:
    SimBackend();
    ~SimBackend() override;

    // How a path behaves; paths without a script behave as `fallback`.
    void script(const std::string &path, SimScript s) { scripts_[path] = s; }
    SimScript fallback;

    // Moves the time of every open device on; a playing device stops at its
    // end with the position equal to the length (and sends its end notice
    // when `endNotices` is on).
    void advance(int32_t ms);
    bool endNotices = false;

    // Commands received, oldest first: "open <path>", "play", "stop",
    // "seek <ms>", "rewind", "window <id>", "put <l> <t> <r> <b>", "close".
    // Status questions are counted, not logged.
    std::vector<std::string> log;
    int opens = 0, plays = 0, stops = 0, seeks = 0, closes = 0, statusQueries = 0;
    // The device opened last, while it is open (null otherwise).
    Device *current() const;
    uintptr_t currentWindow() const;

    uint32_t open(const std::string &path, std::unique_ptr<Device> &device) override;
    void setVideoHost(uintptr_t window) override { videoHost = window; }
    uintptr_t videoHost = 0;

  private:
    friend class SimDevice;
    std::map<std::string, SimScript> scripts_;
    std::vector<class SimDevice *> devices_;
};

} // namespace media
