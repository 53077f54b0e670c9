#pragma once
// The display the program shows itself on: an X server (XWayland on a Wayland
// desktop), chosen before the toolkit starts, and the end of the program when
// that server goes away.
#include <string>

namespace plat {

// Which of the toolkit's platforms to start, asked before the application
// object exists. `platform` is "xcb" when the program picks the X server
// itself, empty when the user chose a platform (QT_QPA_PLATFORM) and the
// toolkit follows that; `ok` is false when no X display can be opened, and
// `message` then says so in one line that names DISPLAY.
struct DisplayChoice {
    bool ok = false;
    std::string platform;
    std::string message;
};
DisplayChoice chooseDisplay();

// Once the application object exists: when the connection to the X server
// breaks, from whatever thread notices first, the program says so in one line
// and ends at once with status 1, without running the destructors that other
// threads may still be using, and without writing the settings file.
void endWhenDisplayLost();

} // namespace plat
