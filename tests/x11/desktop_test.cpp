// The player as a citizen of the desktop, on a private session bus: playerctl
// sees it, reads it and drives it as media keys and "now playing" widgets
// do, and xdg-open starts it on a file through its desktop entry.
// gtest and Qt before the X11 headers: Xlib's macros (None, Bool, Status)
// clash with them.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/xsession.h"

#include <filesystem>
#include <fstream>

using namespace xtest;
namespace fs = std::filesystem;

namespace {

// A session bus of the test's own, in the environment of everything the
// test starts while it lives.
class SessionBus {
  public:
    SessionBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        daemon_.waitForReadyRead(10000);
        address_ = daemon_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
    }
    ~SessionBus() {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const QByteArray &address() const { return address_; }

  private:
    QProcess daemon_;
    QByteArray address_;
};

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString ctl(const QStringList &args) {
    return run("playerctl", QStringList{"--player=pinply"} + args);
}

double position() {
    return ctl({"position"}).toDouble();
}

void callQuit(const QString &busName) {
    run("dbus-send", {"--session", "--type=method_call", "--dest=" + busName,
                      "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"});
}

// A call to the player's objects with dbus-send; what it printed, the error
// included (dbus-send reports one on its standard error).
QString call(const QStringList &args) {
    QProcess p;
    p.start("dbus-send",
            QStringList{"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.pinply",
                        "/org/mpris/MediaPlayer2"} +
                args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

bool onTheBus() {
    return run("playerctl", {"-l"}) == "pinply";
}

// Sound files long enough not to end while a test looks at them.
struct Songs {
    Songs() {
        char tmpl[] = "/tmp/pinply-songs-XXXXXX";
        dir = mkdtemp(tmpl);
        QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                     "lavfi", "-i", "sine=frequency=440:duration=30", "-ac", "1",
                                     QString::fromStdString(dir / "a.wav")});
        fs::copy_file(dir / "a.wav", dir / "b.wav");
        fs::copy_file(dir / "a.wav", dir / "c.wav");
    }
    ~Songs() { fs::remove_all(dir); }
    QString operator()(const char *name) const { return QString::fromStdString(dir / name); }
    fs::path dir;
};

TEST(DesktopX11, PlayerctlSeesReadsAndDrivesThePlayer) {
    SessionBus bus;
    Songs songs;
    Sandbox box;
    box.writeIni("[mainform]\ntop=40\nleft=60\n");
    Player player(box, {songs("a.wav"), songs("b.wav"), songs("c.wav")});
    ASSERT_NE(player.waitForWindow(), 0u);
    ASSERT_TRUE(waitUntil([] { return run("playerctl", {"-l"}) == "pinply"; }))
        << run("playerctl", {"-l"}).toStdString();
    // What a "now playing" widget hears: the changes of the status.
    QProcess follow;
    follow.start("playerctl", {"--player=pinply", "--follow", "status"});
    follow.waitForStarted();

    EXPECT_TRUE(waitUntil([] { return ctl({"status"}) == "Playing"; }));
    EXPECT_EQ(ctl({"metadata", "xesam:title"}), "a.wav");
    EXPECT_EQ(ctl({"metadata", "xesam:url"}), "file://" + songs("a.wav"));
    EXPECT_EQ(ctl({"metadata", "mpris:length"}), "30000000");
    EXPECT_EQ(run("playerctl", {"-l"}), "pinply");

    // Previous from the first entry goes nowhere; next steps on and plays.
    ctl({"previous"});
    EXPECT_EQ(ctl({"metadata", "xesam:title"}), "a.wav");
    EXPECT_EQ(ctl({"status"}), "Playing");
    ctl({"next"});
    EXPECT_TRUE(waitUntil([] { return ctl({"metadata", "xesam:title"}) == "b.wav"; }));
    EXPECT_TRUE(waitUntil([] { return ctl({"status"}) == "Playing"; }));

    // Stop keeps the place; play goes on from it.
    ctl({"stop"});
    EXPECT_TRUE(waitUntil([] { return ctl({"status"}) == "Stopped"; }));
    const double stoppedAt = position();
    sleepMs(300);
    EXPECT_EQ(position(), stoppedAt);
    ctl({"play"});
    EXPECT_TRUE(waitUntil([] { return ctl({"status"}) == "Playing"; }));
    EXPECT_GE(position(), stoppedAt);

    // Seeking, to a place and by an offset.
    ctl({"position", "20"});
    EXPECT_TRUE(waitUntil([] { return position() >= 20 && position() < 25; })) << position();
    ctl({"position", "5-"});
    EXPECT_TRUE(waitUntil([] { return position() >= 15 && position() < 20; })) << position();
    EXPECT_EQ(ctl({"status"}), "Playing");

    ctl({"previous"});
    EXPECT_TRUE(waitUntil([] { return ctl({"metadata", "xesam:title"}) == "a.wav"; }));

    // Repeat, set from outside, is the player's repeat: it is saved.
    EXPECT_EQ(ctl({"loop"}), "None");
    ctl({"loop", "Playlist"});
    EXPECT_EQ(ctl({"loop"}), "Playlist");

    callQuit("org.mpris.MediaPlayer2.pinply");
    ASSERT_TRUE(player.waitForExit(10000));
    EXPECT_NE(box.readIni().find("kurikaesi=1"), std::string::npos) << box.readIni();
    // It ends with the player's name leaving the bus.
    if (!follow.waitForFinished(5000)) {
        follow.kill();
        follow.waitForFinished(5000);
    }
    const QString heard = QString::fromUtf8(follow.readAllStandardOutput());
    EXPECT_TRUE(heard.contains(QRegularExpression("Playing\nStopped\nPlaying")))
        << heard.toStdString();
}

// The end of a medium, found by the player's own poller, reaches a
// listening client: the next file's title comes without being asked for.
TEST(DesktopX11, TheNextFileAtTheEndOfAMediumIsAnnounced) {
    SessionBus bus;
    Songs songs;
    Sandbox box;
    box.writeIni("[mainform]\ntop=40\nleft=60\n");
    const QString shortOne = QString::fromStdString(testMedia() / "ok/tone.wav"); // 1.5 s
    Player player(box, {shortOne, songs("b.wav")});
    ASSERT_NE(player.waitForWindow(), 0u);
    ASSERT_TRUE(waitUntil([] { return run("playerctl", {"-l"}) == "pinply"; }));
    QProcess follow;
    follow.start("playerctl", {"--player=pinply", "--follow", "metadata", "xesam:title"});
    follow.waitForStarted();
    QString heard;
    EXPECT_TRUE(waitUntil(
        [&] {
            follow.waitForReadyRead(50);
            heard += QString::fromUtf8(follow.readAllStandardOutput());
            return heard.contains("b.wav");
        },
        10000))
        << heard.toStdString();
    EXPECT_TRUE(heard.startsWith("tone.wav\n")) << heard.toStdString();
    follow.kill();
    follow.waitForFinished(5000);
}

// A position at the very end is the end of the medium: the list goes on to
// the next file, as when the medium plays to its end, where the bar's seek
// would start the same file again from its beginning.
TEST(DesktopX11, SetPositionAtTheEndGoesOnToTheNextFile) {
    SessionBus bus;
    Songs songs;
    Sandbox box;
    box.writeIni("[mainform]\ntop=40\nleft=60\n");
    Player player(box, {songs("a.wav"), songs("b.wav")});
    ASSERT_NE(player.waitForWindow(), 0u);
    ASSERT_TRUE(waitUntil(onTheBus));
    ASSERT_TRUE(waitUntil([] { return ctl({"status"}) == "Playing"; }));
    const QString track = ctl({"metadata", "mpris:trackid"}).remove('\''); // shown quoted
    ASSERT_FALSE(track.isEmpty());
    call({"org.mpris.MediaPlayer2.Player.SetPosition", "objpath:" + track, "int64:30000000"});
    EXPECT_TRUE(waitUntil([] {
        return ctl({"metadata", "xesam:title"}) == "b.wav";
    })) << ctl({"metadata", "xesam:title"}).toStdString()
        << " at " << position();
    EXPECT_TRUE(waitUntil([] { return ctl({"status"}) == "Playing"; }));
    EXPECT_LT(position(), 5);
    callQuit("org.mpris.MediaPlayer2.pinply");
    EXPECT_TRUE(player.waitForExit(10000));
}

// Repeat is of the whole list or nothing: any other loop status is refused
// as an invalid argument, and repeat stays as it was.
TEST(DesktopX11, AnInvalidLoopStatusIsRefused) {
    SessionBus bus;
    Sandbox box;
    Player player(box);
    ASSERT_NE(player.waitForWindow(), 0u);
    ASSERT_TRUE(waitUntil(onTheBus));
    for (const char *value : {"string:Track", "string:garbage", "int32:42"}) {
        const QString reply =
            call({"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player",
                  "string:LoopStatus", QString("variant:") + value});
        EXPECT_TRUE(reply.contains("org.freedesktop.DBus.Error.InvalidArgs"))
            << value << ": " << reply.toStdString();
        EXPECT_EQ(ctl({"loop"}), "None") << value;
    }
    callQuit("org.mpris.MediaPlayer2.pinply");
    EXPECT_TRUE(player.waitForExit(10000));
}

// A first file that does not open keeps the window's start in its error box:
// the player is on the bus all the same, and Quit ends it there, the box
// taking its own answer.
TEST(DesktopX11, OnTheBusWhileTheStartUpBoxWaitsAndQuitEndsIt) {
    SessionBus bus;
    Sandbox box;
    const fs::path broken = fs::path(box.dir) / "broken.wav";
    fs::copy_file(testMedia() / "bad/noise.wav", broken);
    Player player(box, {QString::fromStdString(broken.string())});
    ASSERT_TRUE(waitUntil(onTheBus, 10000)) << run("playerctl", {"-l"}).toStdString();
    EXPECT_EQ(ctl({"status"}), "Stopped");
    callQuit("org.mpris.MediaPlayer2.pinply");
    ASSERT_TRUE(player.waitForExit(10000));
    EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.process().exitCode(), 0);
    EXPECT_NE(box.readIni().find("[mainform]"), std::string::npos) << "the close request ran";
}

TEST(DesktopX11, ATakenNameGivesWayToOneWithTheProcessId) {
    SessionBus bus;
    QDBusConnection other =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), "other");
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(other.registerService("org.mpris.MediaPlayer2.pinply"));
    Sandbox box;
    Player player(box);
    ASSERT_NE(player.waitForWindow(), 0u);
    const QString name =
        "org.mpris.MediaPlayer2.pinply.instance" + QString::number(player.process().processId());
    EXPECT_TRUE(waitUntil([&] { return other.interface()->isServiceRegistered(name).value(); }));
    EXPECT_EQ(run("playerctl", {"--player=pinply", "status"}), "Stopped");
    callQuit(name);
    EXPECT_TRUE(player.waitForExit(10000));
    QDBusConnection::disconnectFromBus("other");
}

// A prepared desktop: our entry is the default application for WAV files,
// and xdg-open of a WAV file starts the player on it.
TEST(DesktopX11, XdgOpenStartsThePlayerOnTheFile) {
    SessionBus bus;
    Songs songs;
    Sandbox box; // holds the program as `pinply`, found on the PATH
    box.writeIni("[mainform]\ntop=40\nleft=60\n");
    const fs::path home = fs::path(box.dir) / "home";
    fs::create_directories(home / "data/applications");
    fs::create_directories(home / "config");
    fs::copy_file(qEnvironmentVariable("PINPLY_SOURCE_DIR").toStdString() +
                      "/packaging/pinply.desktop",
                  home / "data/applications/pinply.desktop");
    std::ofstream(home / "config/mimeapps.list")
        << "[Default Applications]\naudio/x-wav=pinply.desktop\n";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    env.insert("XDG_DATA_DIRS", "/usr/share");
    env.insert("PATH", QString::fromStdString(box.dir) + ":" + env.value("PATH"));
    for (const char *desktop :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        env.remove(desktop);
    QProcess open;
    open.setProcessEnvironment(env);
    open.start("xdg-open", {songs("b.wav")});
    EXPECT_TRUE(waitUntil(
        [&] {
            return ctl({"metadata", "xesam:url"}) == "file://" + songs("b.wav");
        },
        15000))
        << ctl({"metadata", "xesam:url"}).toStdString();
    EXPECT_EQ(ctl({"status"}), "Playing");
    callQuit("org.mpris.MediaPlayer2.pinply");
    EXPECT_TRUE(open.waitForFinished(10000));
    if (open.state() != QProcess::NotRunning) open.kill();
}

} // namespace
