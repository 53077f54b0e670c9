// The player on a screen of higher density (Qt's scale factor 2 and 1.5):
// its size in device pixels, the outline cutting it, a right drag moving it
// exactly with the pointer, and a video filling the whole panel.
// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <QImage>
#include <X11/Xutil.h>
#include <cmath>
#include <filesystem>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBackdrop = 0xFF00FF; // magenta: whatever lies beneath
constexpr int kLeft = 100, kTop = 20;    // where the tests put the window (logical)

// The scale factor for the programs started while it lives.
struct Scaled {
    explicit Scaled(double s) : factor(s) { qputenv("QT_SCALE_FACTOR", QByteArray::number(s)); }
    ~Scaled() { qunsetenv("QT_SCALE_FACTOR"); }
    int device(double logical) const { return int(std::lround(logical * factor)); }
    double factor;
};

struct Started {
    explicit Started(const QStringList &args = {}) {
        box.writeIni("[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
                     "\n");
        player = std::make_unique<Player>(box, args);
        window = player->waitForWindow();
    }
    Sandbox box;
    std::unique_ptr<Player> player;
    Window window = 0;
};

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

class HiDpi : public ::testing::TestWithParam<double> {};

TEST_P(HiDpi, SizeAndOutlineInDevicePixels) {
    TestWindow backdrop(0, 0, 900, 800, kBackdrop, true, "backdrop");
    const Scaled s(GetParam());
    Started p;
    ASSERT_NE(p.window, 0u);
    XLowerWindow(display(), backdrop.id());
    XSync(display(), False);
    sleepMs(300);
    const Geometry g = geometry(p.window);
    EXPECT_EQ(g.width, s.device(181));
    EXPECT_EQ(g.height, s.device(201));
    EXPECT_EQ(g.x, s.device(kLeft));
    EXPECT_EQ(g.y, s.device(kTop));

    // Logical points two pixels inside and outside the outline's edges: the
    // top of the head (y 8), the slope of the shoulder from (133, 112) to
    // (180, 154), the left edge below the character (x 0 from y 161) and the
    // left of the face (x 25 at y 61).
    const struct {
        double x, y;
        bool inside;
    } points[] = {
        {78, 10, true}, {78, 6, false}, {160, 138, true}, {160, 132, false},
        {2, 180, true}, {28, 80, true}, {22, 80, false},  {150, 100, false},
    };
    for (const auto &pt : points) {
        const uint32_t px = pixelAt(g.x + s.device(pt.x), g.y + s.device(pt.y));
        EXPECT_EQ(px != kBackdrop, pt.inside)
            << pt.x << "," << pt.y << " at scale " << s.factor << ": 0x" << std::hex << px;
    }
}

TEST_P(HiDpi, RightDragMovesByExactlyTheDragDistance) {
    const Scaled s(GetParam());
    Started p;
    ASSERT_NE(p.window, 0u);
    const Geometry before = geometry(p.window);
    const int x0 = before.x + s.device(80), y0 = before.y + s.device(60); // on the face
    rightDrag({x0, y0}, {10, 8}, 5);
    EXPECT_TRUE(waitUntil(
        [&] {
            const Geometry g = geometry(p.window);
            return g.x == before.x + 50 && g.y == before.y + 40;
        },
        3000))
        << "moved by " << geometry(p.window).x - before.x << "," << geometry(p.window).y - before.y
        << " at scale " << s.factor;
    sleepMs(300); // nothing moves it back afterwards
    EXPECT_EQ(geometry(p.window).x, before.x + 50);
    EXPECT_EQ(geometry(p.window).y, before.y + 40);
}

// The settings keep the place in the toolkit's (logical) pixels: the place
// read at start when the window closes right after mapping, and the place a
// drag took it to, as the server has it, when it closes after one.
TEST_P(HiDpi, TheStoredPlaceIsWhereTheWindowIs) {
    const Scaled s(GetParam());
    const std::string stored = "[mainform]\ntop=" + std::to_string(kTop) +
                               "\nleft=" + std::to_string(kLeft) + "\n[option]\nkurikaesi=0\n";
    for (int i = 0; i < 5; ++i) {
        Sandbox box;
        box.writeIni("[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
                     "\n");
        Player player(box);
        ASSERT_NE(player.waitForWindow(15000, 0), 0u);
        player.process().terminate();
        ASSERT_TRUE(player.waitForExit(5000));
        EXPECT_EQ(box.readIni(), stored) << "run " << i << " at scale " << s.factor;
    }

    Started p;
    ASSERT_NE(p.window, 0u);
    const Geometry before = geometry(p.window);
    const int x0 = before.x + s.device(80), y0 = before.y + s.device(60);
    rightDrag({x0, y0}, {10, 8}, 5);
    ASSERT_TRUE(waitUntil([&] { return geometry(p.window).x == before.x + 50; }, 3000));
    const Geometry after = geometry(p.window);
    p.player->process().terminate();
    ASSERT_TRUE(p.player->waitForExit(5000));
    const long left = std::lround(after.x / s.factor), top = std::lround(after.y / s.factor);
    EXPECT_EQ(p.box.readIni(), "[mainform]\ntop=" + std::to_string(top) +
                                   "\nleft=" + std::to_string(left) + "\n[option]\nkurikaesi=0\n")
        << "at scale " << s.factor << ", the server has " << after.x << "," << after.y;
}

TEST_P(HiDpi, AVideoFillsTheWholePanel) {
    // 320 x 240 of one colour, long enough to look at while it plays.
    char tmpl[] = "/tmp/pinply-hidpi-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const QString video = QString::fromStdString(dir / "blue.avi");
    ASSERT_EQ(QProcess::execute("ffmpeg",
                                {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                 "lavfi", "-i", "color=c=0x2050d0:size=320x240:rate=25:duration=20",
                                 "-c:v", "mjpeg", "-q:v", "2", video}),
              0);
    const Scaled s(GetParam());
    Started p({video});
    ASSERT_NE(p.window, 0u);
    ASSERT_TRUE(waitUntil([&] { return geometry(p.window).width == s.device(321); }, 5000))
        << geometry(p.window).width;
    const Geometry g = geometry(p.window);
    // The panel's picture area in device pixels, and a grid over it whose
    // outer points lie a pixel inside its edges.
    const int left = g.x, top = g.y + s.device(200);
    const int width = s.device(320), height = s.device(240);
    auto pictureEverywhere = [&] {
        XImage *img = XGetImage(display(), DefaultRootWindow(display()), left, top, unsigned(width),
                                unsigned(height), AllPlanes, ZPixmap);
        if (!img) return false;
        bool all = true;
        for (int i = 0; i <= 8 && all; ++i)
            for (int j = 0; j <= 8 && all; ++j) {
                const int x = 1 + (width - 3) * i / 8, y = 1 + (height - 3) * j / 8;
                all = near(uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF, 0x2050d0, 40);
            }
        XDestroyImage(img);
        return all;
    };
    EXPECT_TRUE(waitUntil(pictureEverywhere, 5000))
        << "at scale " << s.factor << ": top left 0x" << std::hex << pixelAt(left + 1, top + 1)
        << ", bottom right 0x" << pixelAt(left + width - 2, top + height - 2);
    p.player.reset();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Scales, HiDpi, ::testing::Values(2.0, 1.5));

// At scale 2 the character is the picture drawn at twice the size, pixel for
// pixel: where two neighbouring pixels of that picture differ, the screen
// shows both, which the 180 x 200 picture enlarged could not.
TEST(HiDpiArt, AtScale2TheCharacterIsTheLargerPicture) {
    const QImage art(qEnvironmentVariable("PINPLY_SOURCE_DIR") + "/resources/art/character@2x.jpg");
    ASSERT_EQ(art.size(), QSize(360, 400));
    const Scaled s(2);
    Started p;
    ASSERT_NE(p.window, 0u);
    sleepMs(300);
    const Geometry g = geometry(p.window);
    XImage *img =
        XGetImage(display(), DefaultRootWindow(display()), g.x, g.y, 360, 300, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int checked = 0, matched = 0;
    for (int y = 100; y < 240; y += 3)
        for (int x = 100; x < 260; x += 2) {
            const QRgb a = art.pixel(x, y), b = art.pixel(x + 1, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) <
                120)
                continue;
            ++checked;
            matched += near(uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF, a & 0xFFFFFF, 16) &&
                       near(uint32_t(XGetPixel(img, x + 1, y)) & 0xFFFFFF, b & 0xFFFFFF, 16);
        }
    XDestroyImage(img);
    ASSERT_GT(checked, 50);
    EXPECT_GE(matched, checked * 9 / 10) << matched << " of " << checked;
}

} // namespace
