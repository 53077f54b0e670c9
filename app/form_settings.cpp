// The window's settings: where it stands and the repeat mode, read from the
// settings file at start and written back when it closes.
#include "app/inifile.h"
#include "app/mein.h"
#include "platform/profile.h"
#include "window/placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The part of the window that is the character picture.
constexpr QSize kCharacter(180, 200);
} // namespace

void TForm1::loadSettings() {
    TSettings settings(settingsPath());
    readSettings(settings);
}

void TForm1::saveSettings() {
    // A settings file made read-only holds settings the user chose to keep:
    // there is nothing to save, and no reason to hold the window open.
    if (plat::fileIsReadOnly(settingsPath())) return;
    TSettings settings(settingsPath());
    writeSettings(settings);
}

void TForm1::readSettings(TSettings &settings) {
    SetTop(clampedPlace(settings.ReadInteger("mainform", "top", 0)));
    SetLeft(clampedPlace(settings.ReadInteger("mainform", "left", 0)));
    repeatOn = settings.ReadInteger("option", "kurikaesi", 0);
    // A place the user cannot reach (a screen since taken away, a hand-edited
    // file) would leave a window that can never be dragged back.
    std::vector<ScreenArea> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens.push_back({s->geometry(), s->availableGeometry()});
    const QPoint place = placeOnScreens(pos(), kCharacter, screens);
    if (place != pos()) move(place);
}

void TForm1::writeSettings(TSettings &settings) {
    settings.WriteInteger("mainform", "top", y());
    settings.WriteInteger("mainform", "left", x());
    settings.WriteInteger("option", "kurikaesi", repeatOn);
}
