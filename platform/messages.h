#pragma once
// Letting the application's pending events run from inside a long loop on
// the user-interface thread, at a cost the loop can pay on every item.
#include <chrono>
#include <cstdint>

namespace plat {

// Nanoseconds of a cheap monotonic clock (a few milliseconds coarse).
int64_t coarseNanoseconds();

// Asked before every item of a long loop. Handing control to the event loop
// costs a few microseconds even when nothing waits, so the pump does it only
// when `interval` has passed since it last did: the window stays responsive
// (input and timers wait at most that long) while the loop pays a clock read
// per item. An interval of 0 runs the events on every call.
class MessagePump {
  public:
    static constexpr std::chrono::nanoseconds kDefaultInterval = std::chrono::milliseconds(8);

    void setInterval(std::chrono::nanoseconds interval) { interval_ = interval.count(); }
    std::chrono::nanoseconds interval() const { return std::chrono::nanoseconds(interval_); }

    // Runs the pending events if they are due.
    void operator()() {
        if (interval_ > 0) {
            const int64_t now = coarseNanoseconds();
            if (now - last_ < interval_) return;
            last_ = now;
        }
        processNow();
    }
    // The next call runs them whatever the time.
    void reset() { last_ = INT64_MIN / 2; }

    // Runs every pending event at once.
    static void processNow();

  private:
    int64_t interval_ = kDefaultInterval.count();
    int64_t last_ = INT64_MIN / 2;
};

} // namespace plat
