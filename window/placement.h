#pragma once
// Where the window goes at start: the stored place, unless it would leave
// too little of the character on any screen to take hold of it.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

// A stored coordinate brought into a range far beyond any screen and far
// from the ends of int, so that no sum of place and size can overflow.
int32_t clampedPlace(int32_t stored);

struct ScreenArea {
    QRect geometry;  // the whole screen
    QRect available; // without panels and docks
};

// The place for a character of `size` stored at `place`: kept when at least
// `grip` pixels each way of the character show on some screen; otherwise
// the nearest place where the whole character lies in the available area of
// the nearest screen. No screens: kept.
QPoint placeOnScreens(QPoint place, QSize size, const std::vector<ScreenArea> &screens,
                      QSize grip = QSize(40, 40));
