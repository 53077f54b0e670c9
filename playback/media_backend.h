#pragma once
// The media back end behind TMediaPlayer: opens a file as a device and
// answers the device's commands with result codes (0 = success). Status
// questions must answer at once from state the back end keeps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect &, const TRect &) = default;
};

namespace media {

// Device modes as TMediaPlayer::Mode reports them.
enum Mode : uint8_t {
    ModeNotReady = 0,
    ModeStop = 1,
    ModePlay = 2,
    ModeRecord = 3,
    ModeSeek = 4,
    ModePause = 5,
    ModeOpen = 6,
};

enum class StatusItem { Mode, Position, Length };

// Result codes of the back ends (0 = success) and their texts.
enum ErrorCode : uint32_t {
    ErrNoDevice = 257, // a command for a device that is not open
    ErrNotFound = 275, // the file does not exist
    ErrNotAFile = 276, // a folder, a pipe or another non-regular file
    ErrFormat = 277,   // not a kind of file that can be played
    ErrDamaged = 278,  // damaged or unreadable
    ErrNoPlugin = 279, // no plug-in for this kind of file
    ErrTimeout = 280,  // not ready in time
    ErrDevice = 281,   // no playback device could be set up
    ErrPlayback = 282, // playback broke off
    ErrNoAccess = 283, // no permission to read the file
};

// The text for one of the codes above; empty for any other code.
inline const char *errorTextOf(uint32_t code) {
    switch (code) {
    case ErrNoDevice:
        return "デバイスが開かれていません";
    case ErrNotFound:
        return "ファイルが見つかりません";
    case ErrNotAFile:
        return "通常のファイルではありません";
    case ErrFormat:
        return "再生できる形式のファイルではありません";
    case ErrDamaged:
        return "ファイルが壊れているか、読み取れません";
    case ErrNoPlugin:
        return "この種類のファイルを再生するプラグインがありません";
    case ErrTimeout:
        return "ファイルの準備が時間内に終わりませんでした";
    case ErrDevice:
        return "再生装置を用意できません";
    case ErrPlayback:
        return "再生中にエラーが起きました";
    case ErrNoAccess:
        return "読み取る権限がありません";
    default:
        return "";
    }
}

class Device {
  public:
    virtual ~Device() = default;
    virtual bool hasVideo() const = 0;
    // Starts playback from the current position to the end; returns at once.
    virtual uint32_t play() = 0;
    virtual uint32_t stop() = 0;
    // Moves to the target (milliseconds) and leaves the device stopped there.
    virtual uint32_t seekTo(int32_t position) = 0;
    virtual uint32_t seekToStart() = 0;
    virtual uint32_t status(StatusItem item, int32_t &value) = 0;
    // Draws the pictures into this native window from now on (0: none).
    virtual uint32_t setWindow(uintptr_t window) = 0;
    virtual uint32_t sourceRect(TRect &rect) = 0;
    virtual uint32_t putDestination(const TRect &rect) = 0;
    virtual uint32_t whereDestination(TRect &rect) = 0;
    virtual uint32_t close() = 0;
    // Called, on whatever thread the back end plays on, when playback has
    // reached the end of the medium or broken off: the status answers tell
    // which, as ever. It comes only while the device is open; a back end that
    // cannot tell leaves it uncalled and the poller finds the end alone.
    virtual void setEndNotice(std::function<void()> notice) { (void)notice; }
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Synchronous: on success the device is ready to play and to answer.
    virtual uint32_t open(const std::string &path, std::unique_ptr<Device> &device) = 0;
    // The text for a code; empty for a code that is not one of ours.
    std::string errorText(uint32_t code) const { return errorTextOf(code); }
    // The native window the next open prepares its video for (0: none). A
    // back end that must know its video window before it prepares a medium
    // takes it from here; the device draws there only once its setWindow is
    // given that window.
    virtual void setVideoHost(uintptr_t window) { (void)window; }
    // The host's pixels per toolkit pixel: a picture in its own size covers
    // that many times its pixels in each direction.
    virtual void setVideoScale(double scale) { (void)scale; }
};

} // namespace media
