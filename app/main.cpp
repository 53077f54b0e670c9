// The program's entry: one instance at a time, then the main window.
#include "app/application.h"
#include "app/mein.h"
#include "platform/guard.h"
#include "platform/session.h"
#include "platform/single_instance.h"

#include "playback/gst_backend.h"

#include <QFont>
#include <clocale>

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    plat::InstanceMarker marker;
    if (marker.claim("vovizuduzazidivo") == plat::InstanceMarker::Claim::Taken) return 0;

    // The paths as given, before the toolkit takes its own options out.
    const std::vector<std::string> args(argv + 1, argv + argc);

    TApplication app(argc, argv);
    QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
    QApplication::setApplicationName("pinply");
    TForm1 form(args, std::make_shared<media::GstBackend>());
    // A close request from the session (signals, the session manager) takes
    // the same road as the window manager's; once the window has closed, the
    // program ends even if a message box is still open.
    plat::onSessionEnd(plat::guard([&form] {
        if (form.close()) QCoreApplication::exit(0);
    }));
    form.show();
    // Showing can wait in a message box (a first file that does not open),
    // and the session may end the program there.
    if (form.isVisible()) app.exec();
    marker.release();
    return 0;
}
