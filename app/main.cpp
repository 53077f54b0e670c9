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
    // The window's pixels go to the X server in its requests, not through
    // shared memory: before painting into a shared segment again the toolkit
    // waits for the server to be done with it (a round trip on every repaint
    // of the position bar), and the player's paints are small. The switch is
    // read once, when the toolkit connects; programs started from the player
    // do not inherit it.
    const bool noShm = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (noShm) qputenv("QT_XCB_NO_MITSHM", "1");
    TApplication app(toolkitArgc, toolkitArgv);
    if (noShm) qunsetenv("QT_XCB_NO_MITSHM");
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
    // On the session bus as soon as the window exists: showing it can wait
    // in a box (a first file that does not open), and a remote control must
    // reach the player there too.
    TMpris mpris(&form);
    mpris.registerOnBus();
    form.show();
    // Showing can wait in a message box (a first file that does not open),
    // and the session may end the program there.
    if (!ended && form.isVisible()) {
        const int loop = app.exec();
        if (!ended) status = loop;
    }
    marker.release();
    return status;
}
