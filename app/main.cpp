// The program's entry: one instance at a time, then the main window.
#include "app/application.h"
#include "app/mein.h"
#include "app/mpris.h"
#include "platform/display.h"
#include "platform/guard.h"
#include "platform/session.h"
#include "platform/single_instance.h"

#include "playback/gst_backend.h"

#include <QFont>
#include <QTimer>
#include <clocale>
#include <cstdio>

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    // Before anything else: without a display the toolkit would abort with
    // advice about reinstalling, and a second start could not show anything
    // either.
    const plat::DisplayChoice display = plat::chooseDisplay();
    if (!display.ok) {
        std::fprintf(stderr, "%s\n", display.message.c_str());
        return 1;
    }
    plat::InstanceMarker marker;
    if (marker.claim("vovizuduzazidivo") == plat::InstanceMarker::Claim::Taken) return 0;

    // Every argument is a path for the playlist: the toolkit sees none of
    // them, or it would take "-platform", "-style" and the like as options.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The platform goes in as an option rather than through QT_QPA_PLATFORM,
    // which programs started from the player would inherit.
    std::string platformOption = "-platform", platform = display.platform;
    char *toolkitArgv[] = {argv[0], platformOption.data(), platform.data(), nullptr};
    int toolkitArgc = platform.empty() ? 1 : 3;
    if (platform.empty()) toolkitArgv[1] = nullptr;
    TApplication app(toolkitArgc, toolkitArgv);
    plat::endWhenDisplayLost();
    QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
    QApplication::setApplicationName("pinply");
    TForm1 form(args, std::make_shared<media::GstBackend>());
    // The end of the session (signals, the session manager) runs the close
    // request as the window manager's close does, but ends the program even
    // when the settings cannot be saved (the status says so) and even while
    // a message box is open.
    int status = 0;
    bool ended = false;
    plat::onSessionEnd(plat::guard([&] {
        if (ended) return;
        ended = true;
        status = form.endSession();
        QCoreApplication::exit(status);
    }));
    form.show();
    // On the session bus once the window is up: the bus costs the window
    // nothing on its way to the screen.
    TMpris mpris(&form);
    QTimer::singleShot(0, &mpris, plat::guard([&] { mpris.registerOnBus(); }));
    // Showing can wait in a message box (a first file that does not open),
    // and the session may end the program there.
    if (!ended && form.isVisible()) {
        const int loop = app.exec();
        if (!ended) status = loop;
    }
    marker.release();
    return status;
}
