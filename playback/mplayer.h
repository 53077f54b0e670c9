#pragma once
// TMediaPlayer: the one way the player touches media. A device wrapper over
// a media back end, and the small play/stop button bar it paints itself.
#include "platform/enum_set.h"
#include "playback/media_backend.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <functional>
#include <stdexcept>

class EMCIDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
using TButtonSet = plat::EnumSet<TMPBtnType>;
constexpr TButtonSet kAllButtons = {btPlay, btPause, btStop,   btNext, btPrev,
                                    btStep, btBack,  btRecord, btEject};

class TMediaPlayer : public QWidget {
    Q_OBJECT
  public:
    // `backend`: what the device plays through.
    TMediaPlayer(QWidget *parent, std::shared_ptr<media::Backend> backend);
    ~TMediaPlayer() override;

    // Device operations.
    void Open();
    void Close();
    void Play();
    void Stop();
    void Rewind();
    int32_t Position();
    void SetPosition(int32_t target); // a seek; leaves the device stopped
    int32_t Length();
    uint8_t Mode();
    TRect DisplayRect();
    void SetDisplayRect(const TRect &rect);
    QWidget *Display() const { return display_; }
    void SetDisplay(QWidget *control);
    const std::string &FileName() const { return fileName_; }
    void SetFileName(const std::string &name) { fileName_ = name; }
    uint32_t Error() const { return error_; }
    std::string ErrorMessage() const;
    uint16_t DeviceID() const { return deviceId_; }
    bool HasVideo() const { return hasVideo_; }

    // The device's mode, position and length for an onlooker outside the
    // player: Error keeps what the player's own questions left there, unless
    // the device reports a failure, which stays in Error for the player to
    // find. False (and nothing read) while no device is open.
    bool Observe(uint8_t &mode, int32_t &position, int32_t &length);

    // Button bar.
    bool AutoEnable = false;
    // A click of a button of the bar, as the mouse or the Space key makes it.
    void PerformClick(TMPBtnType button) { click(button); }
    TButtonSet EnabledButtons() const { return enabledButtons_; }
    void SetEnabledButtons(TButtonSet set);
    TButtonSet VisibleButtons() const { return visibleButtons_; }
    void SetVisibleButtons(TButtonSet set);
    TButtonSet ColoredButtons() const { return coloredButtons_; }
    void SetColoredButtons(TButtonSet set);
    std::function<void(QObject *sender, TMPBtnType button, bool &doDefault)> OnClick;
    std::function<void(QObject *sender, TMPBtnType button)> OnPostClick;

    // The device's completion notice: raised on the UI thread when the open
    // medium has played to its end or playback has broken off (the status
    // tells which).
    std::function<void(QObject *sender)> OnNotify;

    void setBackend(std::shared_ptr<media::Backend> backend) { backend_ = std::move(backend); }
    media::Backend &backend() const { return *backend_; }

  protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool focusNextPrevChild(bool) override { return false; }

  private:
    class DisplayWatch;
    void checkDevice() const;
    void click(TMPBtnType button);
    static uintptr_t nativeHandle(QWidget *control);
    void watchDisplay(QWidget *control);
    void unwatchDisplay();
    void displayGone();
    TRect toDevice(const TRect &r) const;
    TRect fromDevice(const TRect &r) const;
    int buttonWidth() const;
    void correctSize();
    const QImage &glyphFor(TMPBtnType button) const;
    void pressAt(int x);
    void notifyArrived(uint16_t deviceId);

    std::shared_ptr<media::Backend> backend_;
    std::unique_ptr<media::Device> device_;
    std::string fileName_;
    QPointer<QWidget> display_;
    uint16_t deviceId_ = 0;
    uint16_t nextDeviceId_ = 1;
    bool hasVideo_ = false;
    int32_t videoWidth_ = 0, videoHeight_ = 0;
    uint32_t error_ = 0;

    TButtonSet enabledButtons_ = {btPlay, btStop};
    TButtonSet visibleButtons_ = {btPlay, btStop};
    TButtonSet coloredButtons_ = kAllButtons;
    TMPBtnType focused_ = btPlay;
    TMPBtnType pressedButton_ = btPlay;
    bool pressed_ = false;
    bool mouseDown_ = false;
    QRect pressRect_;

    DisplayWatch *watch_ = nullptr;
    QPointer<QWidget> watched_;
    QPointer<QWindow> watchedWindow_;
};
