// The window's settings: where it stands and the repeat mode, read from the
// settings file at start and written back when it closes.
#include "app/inifile.h"
#include "app/mein.h"

void TForm1::loadSettings() {
    TSettings settings(settingsPath());
    readSettings(settings);
}

void TForm1::saveSettings() {
    TSettings settings(settingsPath());
    writeSettings(settings);
}

void TForm1::readSettings(TSettings &settings) {
    SetTop(settings.ReadInteger("mainform", "top", 0));
    SetLeft(settings.ReadInteger("mainform", "left", 0));
    repeatOn = settings.ReadInteger("option", "kurikaesi", 0);
}

void TForm1::writeSettings(TSettings &settings) {
    settings.WriteInteger("mainform", "top", y());
    settings.WriteInteger("mainform", "left", x());
    settings.WriteInteger("option", "kurikaesi", repeatOn);
}
