// Where the window goes at start when its stored place is far off.
#include "window/placement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// clampedPlace bounds a stored coordinate to plus or minus 1 << 20 (1048576), so INT32_MAX and
// INT32_MIN come back as those ends, while values inside, such as the -1 a "$FFFFFFFF" entry reads
// as, pass unchanged.
TEST(Placement, StoredCoordinatesAreClampedBeforeAnySum) {
    EXPECT_EQ(clampedPlace(INT32_MAX), 1 << 20);
    EXPECT_EQ(clampedPlace(INT32_MIN), -(1 << 20));
    EXPECT_EQ(clampedPlace(-1), -1); // "$FFFFFFFF"
    EXPECT_EQ(clampedPlace(196), 196);
}

TEST(Placement, APlaceThatShowsTooLittleGoesToTheNearestScreen) {
    const QSize character(180, 200);
    // Two screens side by side; the left one has a panel along its top.
    const std::vector<ScreenArea> two = {{{0, 0, 1024, 768}, {0, 30, 1024, 738}},
                                         {{1024, 0, 800, 600}, {1024, 0, 800, 600}}};
    // A place is kept while 40 by 40 pixels of the 180 by 200 window show; with 39, as x = -141
    // leaves -141 + 180 = 39 columns, x moves to 0, and y = 729 moves to 768 - 200 = 568.
    const struct {
        const char *what;
        QPoint stored, placed;
    } cases[] = {
        {"on a screen", {196, 97}, {196, 97}},
        {"partly off, 40 x 40 showing", {-140, -160}, {-140, -160}},
        {"partly off on the right screen", {1784, 560}, {1784, 560}},
        {"39 pixels showing across", {-141, 100}, {0, 100}},
        {"39 pixels showing down", {100, 729}, {100, 568}},
        {"far to the right and up", {99999, -99999}, {1644, 0}},
        {"far to the left and down", {-99999, 99999}, {0, 568}},
        {"below the right screen, under the left one's height", {1500, 650}, {1500, 400}},
        {"clamped ends", {1 << 20, 1 << 20}, {1644, 400}},
        {"clamped other ends", {-(1 << 20), -(1 << 20)}, {0, 30}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeOnScreens(c.stored, character, two), c.placed) << c.what;
    EXPECT_EQ(placeOnScreens({99999, 5}, character, {}), QPoint(99999, 5)) << "no screens";
}

} // namespace
