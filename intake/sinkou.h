#pragma once
// TDlgSinkou: the small progress window of a long loop on the user-interface
// thread: its caption, a looping search animation, the line the loop is at
// (a path), a bar, and a painted "キャンセル" button. The button is polled
// (pointer and left button asked of the display server) rather than
// clicked, so that a loop that runs no events can still be stopped.
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class QProgressBar;
class SearchAnimation;

class TDlgSinkou : public QWidget {
  public:
    // Shows the one progress window; false (and nothing done) when one
    // exists. The animation kind is taken from the low seven bits: 1 to 8
    // show the animation, anything else none.
    static bool startSinkou(bool showCancel, const std::string &caption, int32_t minimum,
                            int32_t maximum, uint8_t kind);
    // Advances (when `advance`) and shows `text`. False when the loop must
    // stop: no window, the count passed the maximum, or the cancel button was
    // seen pressed on an earlier step. A false step asks the window to go
    // away the next time events run.
    static bool stepSinkou(bool advance, std::string_view text);
    // Closes the window at once; nothing when there is none.
    static void endSinkou();

    // The window that exists, or nullptr.
    static TDlgSinkou *current();

    // Paints the button's picture into cancelBitmap.
    void btnEgaku();
    // Shows cancelBitmap on the window.
    void btnHyouji();

    // A step draws (and asks the pointer) at most once a screen refresh; the
    // steps between only count. Tests set 0: every step draws.
    static void setFrameInterval(std::chrono::nanoseconds interval);
    static std::chrono::nanoseconds frameInterval();

    // The client area; the window is taller by its own caption bar above it.
    static constexpr int kClientWidth = 312;
    static constexpr int kClientHeight = 135;
    static constexpr int kCaptionHeight = 18;
    static constexpr int kButtonWidth = 120;
    static constexpr int kButtonHeight = 25;
    static constexpr int kButtonLeft = 95;
    static constexpr const char *kWindowClass = "TDlgSinkou";

    SearchAnimation *anmSinkou;
    QProgressBar *pbSinkou;
    QPixmap cancelBitmap;

    int32_t position() const;
    const std::string &text() const { return text_; }
    bool animating() const;
    bool cancelShown() const;
    // Whether a screen point lies in the button's area (the polled rule).
    bool inCancelArea(int screenX, int screenY) const;
    // Where the client area lies in the window: below the caption bar.
    QRect clientRect() const;

  protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    TDlgSinkou();
    void drawStep();
    void requestRelease();
    QRect textRect() const;

    std::string text_;
    bool releaseRequested_ = false;
    bool movingByCaption_ = false;
    QPoint captionGrip_; // the pointer's place in the window while it moves
};
