// A video larger than the display panel's first size fills the panel on
// screen: the real player grows its window, its panel and its shape to the
// picture, and a picture of four coloured quarters shows each colour at the
// panel's corners, at scale factors 1, 1.5 and 2. A sound file after it
// gives the size back.
// gtest before the X11 headers: Xlib's macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <X11/Xutil.h>
#include <cmath>
#include <filesystem>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

constexpr int kLeft = 20, kTop = 10; // where the tests put the window (logical)
// The quarters: top left, top right, bottom left, bottom right (0xRRGGBB).
constexpr uint32_t kQuarters[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// An MPEG-1 program stream of w x h in four quarters, 3 s, with sound.
QString quarters(const fs::path &dir, int w, int h) {
    const QString out =
        QString::fromStdString(dir / ("q" + std::to_string(w) + "x" + std::to_string(h) + ".mpg"));
    const QString picture = QString("color=c=red:s=%1x%2:r=25:d=3,"
                                    "drawbox=x=iw/2:y=0:w=iw/2:h=ih/2:c=lime:t=fill,"
                                    "drawbox=x=0:y=ih/2:w=iw/2:h=ih/2:c=blue:t=fill,"
                                    "drawbox=x=iw/2:y=ih/2:w=iw/2:h=ih/2:c=yellow:t=fill")
                                .arg(w)
                                .arg(h);
    QProcess::execute("ffmpeg", {"-hide_banner",
                                 "-loglevel",
                                 "error",
                                 "-nostdin",
                                 "-y",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 picture,
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=f=440:d=3",
                                 "-c:v",
                                 "mpeg1video",
                                 "-b:v",
                                 "2M",
                                 "-c:a",
                                 "mp2",
                                 "-f",
                                 "mpeg",
                                 out});
    return out;
}

struct Case {
    double scale;
    int width, height;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.width << "x" << c.height << " at scale " << c.scale;
}

class PictureFill : public ::testing::TestWithParam<Case> {};

TEST_P(PictureFill, CornersOfThePictureAreTheCornersOfThePanel) {
    const Case c = GetParam();
    char tmpl[] = "/tmp/pinply-fill-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const QString video = quarters(dir, c.width, c.height);
    const QString sound = QString::fromStdString(testMedia() / "ok/tone.wav");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(c.scale));
    auto device = [&](double logical) { return int(std::lround(logical * c.scale)); };
    Sandbox box;
    box.writeIni("[mainform]\ntop=" + std::to_string(kTop) + "\nleft=" + std::to_string(kLeft) +
                 "\n");
    {
        Player player(box, {video, sound});
        const Window w = player.waitForWindow();
        qunsetenv("QT_SCALE_FACTOR");
        ASSERT_NE(w, 0u);
        // The player sets the width and then the height, one request each:
        // wait for the whole size, not the first half of it.
        auto sized = [&](int width, int height) {
            const Geometry g = geometry(w);
            return g.width == device(width) && g.height == device(height);
        };
        ASSERT_TRUE(waitUntil([&] { return sized(c.width + 1, c.height + 201); }, 5000))
            << geometry(w).width << " x " << geometry(w).height;
        const Geometry g = geometry(w);
        // Six device pixels in from each corner of the picture's area.
        const int left = g.x + 6, right = g.x + device(c.width) - 7;
        const int top = g.y + device(200) + 6, bottom = g.y + device(200 + c.height) - 7;
        const QPoint corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
        auto filled = [&] {
            for (int i = 0; i < 4; ++i)
                if (!near(pixelAt(corners[i].x(), corners[i].y()), kQuarters[i], 70)) return false;
            return true;
        };
        EXPECT_TRUE(waitUntil(filled, 3000))
            << std::hex << "top left 0x" << pixelAt(left, top) << ", top right 0x"
            << pixelAt(right, top) << ", bottom left 0x" << pixelAt(left, bottom)
            << ", bottom right 0x" << pixelAt(right, bottom);
        // The sound file after it: the window shrinks back.
        EXPECT_TRUE(waitUntil([&] { return sized(181, 201); }, 8000))
            << geometry(w).width << " x " << geometry(w).height;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureFill,
                         ::testing::Values(Case{1, 320, 240}, Case{1, 352, 288}, Case{1, 640, 480},
                                           Case{1.5, 352, 288}, Case{2, 352, 288}));

} // namespace
