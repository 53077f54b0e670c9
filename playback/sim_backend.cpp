/*
 * Simulated devices enter their back end's devices_ list when made and leave it on close or
 * destruction, so the back end can move their time on, find the newest one, and close any still
 * open when it is destroyed itself. A device starts open and stopped at position 0. Each command
 * writes a log line and bumps a counter through owner_, which detach sets to null so a device
 * outliving its back end no longer touches it. Time moves only through advance, which also raises
 * the end notice.
 */
#include "playback/sim_backend.h"

#include <algorithm>

namespace media {

class SimDevice final : public Device {
  public:
    SimDevice(SimBackend *owner, const SimScript &s) : owner_(owner), script_(s) {
        owner_->devices_.push_back(this);
        // A device with a picture starts with its destination covering the whole picture.
        if (hasVideo()) dest_ = TRect{0, 0, s.videoW, s.videoH};
    }
    ~SimDevice() override { detach(); }

    bool hasVideo() const override { return script_.videoW > 0 && script_.videoH > 0; }

    uint32_t play() override {
        if (!open_) return ErrNoDevice;
        note("play");
        ++owner_->plays;
        if (script_.playError) return script_.playError;
        // Playing at the end (position equal to length) returns success but leaves the device
        // stopped.
        if (position_ < script_.lengthMs) mode_ = ModePlay;
        return 0;
    }
    uint32_t stop() override {
        if (!open_) return ErrNoDevice;
        note("stop");
        ++owner_->stops;
        mode_ = ModeStop;
        return 0;
    }
    uint32_t seekTo(int32_t position) override {
        if (!open_) return ErrNoDevice;
        note("seek " + std::to_string(position));
        ++owner_->seeks;
        // Seeking 12000 on a 10000 ms script lands at 10000; negatives land at 0.
        position_ = std::clamp(position, 0, script_.lengthMs);
        mode_ = ModeStop;
        return 0;
    }
    uint32_t seekToStart() override {
        if (!open_) return ErrNoDevice;
        note("rewind");
        position_ = 0;
        mode_ = ModeStop;
        return 0;
    }
    // The value is filled in even when the script makes the answer an error.
    uint32_t status(StatusItem item, int32_t &value) override {
        if (!open_) return ErrNoDevice;
        ++owner_->statusQueries;
        switch (item) {
        case StatusItem::Mode:
            value = mode_;
            break;
        case StatusItem::Position:
            value = position_;
            break;
        case StatusItem::Length:
            value = script_.lengthMs;
            break;
        }
        return script_.statusError;
    }
    // Unlike the transport commands, this one works on a closed device too.
    uint32_t setWindow(uintptr_t window) override {
        note("window " + std::to_string(window));
        window_ = window;
        return 0;
    }
    uint32_t sourceRect(TRect &rect) override {
        rect = TRect{0, 0, script_.videoW, script_.videoH};
        return 0;
    }
    uint32_t putDestination(const TRect &r) override {
        note("put " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
             std::to_string(r.Right) + " " + std::to_string(r.Bottom));
        dest_ = r;
        return 0;
    }
    uint32_t whereDestination(TRect &rect) override {
        rect = dest_;
        return 0;
    }
    uint32_t close() override {
        // A second close neither logs nor counts.
        if (!open_) return 0;
        note("close");
        ++owner_->closes;
        open_ = false;
        mode_ = ModeNotReady;
        detach();
        return 0;
    }

    void advance(int32_t ms) {
        if (mode_ != ModePlay) return;
        // Summed in 64 bits so a large step cannot overflow: 9000 + 5000 with length 10000 gives
        // 10000, which stops the device.
        position_ = int32_t(std::min<int64_t>(int64_t(position_) + ms, script_.lengthMs));
        if (position_ == script_.lengthMs) {
            mode_ = ModeStop;
            // The notice goes out only while the device is still attached and the back end has end
            // notices turned on.
            if (owner_ && owner_->endNotices && notice_) notice_();
        }
    }
    void setEndNotice(std::function<void()> notice) override { notice_ = std::move(notice); }
    uintptr_t window() const { return window_; }

  private:
    void note(std::string s) {
        if (owner_) owner_->log.push_back(std::move(s));
    }
    void detach() {
        if (!owner_) return;
        auto &d = owner_->devices_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
        owner_ = nullptr;
    }

    SimBackend *owner_;
    SimScript script_;
    bool open_ = true;
    uint8_t mode_ = ModeStop;
    int32_t position_ = 0;
    uintptr_t window_ = 0;
    TRect dest_;
    std::function<void()> notice_;
};

SimBackend::SimBackend() = default;

SimBackend::~SimBackend() {
    // Devices that outlive their back end stop logging into it.
    for (SimDevice *d : std::vector<SimDevice *>(devices_))
        d->close();
}

void SimBackend::advance(int32_t ms) {
    for (SimDevice *d : devices_)
        d->advance(ms);
}

Device *SimBackend::current() const {
    // The device registered last, which is the one opened last.
    return devices_.empty() ? nullptr : devices_.back();
}

uintptr_t SimBackend::currentWindow() const {
    return devices_.empty() ? 0 : devices_.back()->window();
}

uint32_t SimBackend::open(const std::string &path, std::unique_ptr<Device> &device) {
    // Resetting first destroys the earlier device, which detaches it, before the new one
    // registers; on a scripted failure the out parameter stays null.
    device.reset();
    log.push_back("open " + path);
    ++opens;
    auto it = scripts_.find(path);
    // Paths without a script take the fallback.
    const SimScript &s = it == scripts_.end() ? fallback : it->second;
    if (s.openError) return s.openError;
    device = std::make_unique<SimDevice>(this, s);
    return 0;
}

} // namespace media
