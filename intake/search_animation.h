#pragma once
// Our looping search animation for the progress window: a magnifying glass
// sweeping back and forth over an open folder of papers, 272 x 60 pixels.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class SearchAnimation : public QWidget {
  public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 60;
    static constexpr int kFrames = 36;  // frames of one sweep there and back
    static constexpr int kFrameMs = 50; // 20 frames a second

    explicit SearchAnimation(QWidget *parent = nullptr);

    void start();
    void stop(); // stands still at the frame it shows
    bool running() const { return running_; }
    // The frame due now; drawFrame paints it only when it changed.
    int currentFrame() const;
    int shownFrame() const { return shownFrame_; }
    // Draws the due frame at once if it is not the one on screen (loops that
    // run no events call this).
    void drawFrame();

    // One frame of the artwork, for the widget and for tests.
    static void paintFrame(QPainter &p, int frame, const QColor &background);

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    QElapsedTimer clock_;
    QTimer tick_; // keeps it moving while the event loop runs and no step draws
    bool running_ = false;
    int stoppedAt_ = 0;
    int shownFrame_ = -1;
};
