// Bringing a stored window place back onto the screens.
#include "window/placement.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int32_t kFarthest = 1 << 20;

// Squared distance between two rectangles' nearest points (0 when they meet).
int64_t distance2(const QRect &a, const QRect &b) {
    const int64_t dx =
        std::max<int64_t>({0, int64_t{b.left()} - a.right(), int64_t{a.left()} - b.right()});
    const int64_t dy =
        std::max<int64_t>({0, int64_t{b.top()} - a.bottom(), int64_t{a.top()} - b.bottom()});
    return dx * dx + dy * dy;
}

// The coordinate nearest to `v` that keeps a span of `length` within [lo, hi].
int fit(int v, int length, int lo, int hi) {
    return std::max(lo, std::min(v, hi - length + 1));
}
} // namespace

int32_t clampedPlace(int32_t stored) {
    return std::clamp(stored, -kFarthest, kFarthest);
}

QPoint placeOnScreens(QPoint place, QSize size, const std::vector<ScreenArea> &screens,
                      QSize grip) {
    if (screens.empty()) return place;
    const QRect character(place, size);
    for (const ScreenArea &s : screens) {
        const QRect shown = character & s.geometry;
        if (shown.width() >= grip.width() && shown.height() >= grip.height()) return place;
    }
    const ScreenArea *nearest = &screens.front();
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const ScreenArea &s : screens)
        if (const int64_t d = distance2(character, s.geometry); d < best) {
            best = d;
            nearest = &s;
        }
    const QRect area = nearest->available.isValid() ? nearest->available : nearest->geometry;
    return {fit(place.x(), size.width(), area.left(), area.right()),
            fit(place.y(), size.height(), area.top(), area.bottom())};
}
