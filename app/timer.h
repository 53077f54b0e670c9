#pragma once
// A timer whose interval is its switch: 0 stops it, a different non-zero
// interval starts it afresh with that period, and the interval it already has
// changes nothing (a running timer keeps its phase).
#include "platform/guard.h"

#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
  public:
    explicit TTimer(QObject *parent = nullptr) : QObject(parent) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, plat::guard([this] {
            if (OnTimer) OnTimer();
        }));
    }
    int Interval() const { return interval_; }
    void SetInterval(int ms) {
        if (ms == interval_) return;
        interval_ = ms;
        if (ms == 0)
            timer_.stop();
        else
            timer_.start(ms);
    }
    bool running() const { return timer_.isActive(); }
    int remainingTime() const { return timer_.remainingTime(); }
    std::function<void()> OnTimer;

  private:
    QTimer timer_;
    int interval_ = 0;
};
