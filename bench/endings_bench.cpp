// How often the real player, with its panel on screen, plays short MPEG
// files to their end: a 0.8 s MPEG-1 program stream between two WAV files,
// and a 1 s PAL DVD file alone, 20 runs each. A run counts when the player
// stands at the end of the last entry, as its status line's "完了" says,
// read over its MPRIS interface on a private session bus. Prints "N of 20".
//
// Usage: endings_bench [runs=20]   (on an X display, e.g. under with-x.sh)
#include "bench/app_bench_util.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char *kService = "org.mpris.MediaPlayer2.pinply";

// Whether the player stands at the end of the entry `title`.
bool doneWith(const QString &title) {
    QDBusInterface props(kService, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                         QDBusConnection::sessionBus());
    auto get = [&](const char *name) {
        QDBusMessage m = props.call("Get", "org.mpris.MediaPlayer2.Player", name);
        return m.arguments().isEmpty() ? QVariant()
                                       : m.arguments().at(0).value<QDBusVariant>().variant();
    };
    if (get("PlaybackStatus").toString() != "Stopped") return false;
    const QVariantMap meta = qdbus_cast<QVariantMap>(get("Metadata"));
    return meta.value("xesam:title").toString() == title && meta.contains("mpris:length") &&
           get("Position").toLongLong() == meta.value("mpris:length").toLongLong();
}

// Starts the player on the files `runs` times; counts the runs that reach
// the end of the last file within its length and some seconds.
int playRuns(const QString &exe, const QStringList &files, int runs, int seconds) {
    const QString last = fs::path(files.last().toStdString()).filename().c_str();
    int done = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess player;
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player.start(exe, files);
        player.waitForStarted();
        bool ok = false;
        for (int t = 0; t < seconds * 5 && !ok; ++t) {
            QThread::msleep(200);
            ok = doneWith(last);
        }
        done += ok;
        std::printf("  run %2d: %s\n", i + 1, ok ? "played to its end" : "did not reach its end");
        std::fflush(stdout);
        player.terminate();
        if (!player.waitForFinished(5000)) player.kill();
        player.waitForFinished(5000);
    }
    return done;
}

} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "endings_bench: needs an X display\n");
        return 2;
    }
    bench::ScratchDir dir("pinply-endings");
    const std::string media = dir.path / "media";
    if (QProcess::execute(PINPLY_GEN_MEDIA, {QString::fromStdString(media)}) != 0) return 1;
    // A copy of the player, whose settings file beside it is the bench's.
    const fs::path exe = dir.path / "pinply";
    fs::copy_file(PINPLY_EXE, exe);

    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForReadyRead(10000)) return 1;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    QCoreApplication app(argc, argv);

    const QString list = QString::fromStdString(media + "/list/");
    const int a =
        playRuns(QString::fromStdString(exe),
                 {list + "1-before.wav", list + "2-short.mpg", list + "3-after.wav"}, runs, 10);
    std::printf("MPEG-1 program stream between two WAV files: %d of %d\n", a, runs);
    const int b = playRuns(QString::fromStdString(exe), {list + "dvd.mpeg"}, runs, 8);
    std::printf("1 s PAL DVD file: %d of %d\n", b, runs);
    bus.kill();
    bus.waitForFinished(5000);
    return 0;
}
