// MPRIS 2 on the session bus: the two interfaces answered by TMpris, which
// reads the player's state and drives it through the window's door.
#include "app/mpris.h"

#include "app/application.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/guard.h"
#include "platform/text.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char *kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The status word a client reads for the device's mode.
QString statusOf(const TPlayerState &s) {
    if (!s.open) return QStringLiteral("Stopped");
    if (s.mode == media::ModePlay) return QStringLiteral("Playing");
    if (s.mode == media::ModePause) return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QString trackIdOf(const TPlayerState &s) {
    // A new id for every medium opened: the device's id counts the opens.
    return s.open ? QStringLiteral("/pinply/track/%1").arg(s.medium)
                  : QString::fromLatin1(kNoTrack);
}

QVariantMap metadataOf(const TPlayerState &s) {
    QVariantMap m;
    m.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(trackIdOf(s))));
    if (s.file.empty()) return m;
    // The path's bytes as they are, escaped: a URL for any name.
    const QByteArray full = QByteArray::fromStdString(plat::absolutePath(s.file));
    m.insert("xesam:url", QString::fromLatin1("file://" + full.toPercentEncoding("/")));
    m.insert("xesam:title", plat::toQString(plat::fileNameOf(s.file)));
    if (s.open) m.insert("mpris:length", qlonglong(s.length) * 1000);
    return m;
}

QString loopOf(const TPlayerState &s) {
    return s.repeatOn == 1 ? QStringLiteral("Playlist") : QStringLiteral("None");
}

constexpr const char *kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char *kPropertiesInterface = "org.freedesktop.DBus.Properties";

// What introspection shows of the two interfaces; the bus adds its own.
constexpr const char *kIntrospection = R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/>
  <method name="Quit"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="DesktopEntry" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/>
  <method name="Previous"/>
  <method name="Pause"/>
  <method name="PlayPause"/>
  <method name="Stop"/>
  <method name="Play"/>
  <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
  <method name="SetPosition">
    <arg name="TrackId" type="o" direction="in"/>
    <arg name="Position" type="x" direction="in"/>
  </method>
  <signal name="Seeked"><arg name="Position" type="x"/></signal>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="LoopStatus" type="s" access="readwrite"/>
  <property name="Rate" type="d" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
  <property name="Volume" type="d" access="read"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Position" type="x" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
)";

} // namespace

TMpris::TMpris(TForm1 *form) : form_(form) {}

TMpris::~TMpris() {
    if (busName_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(busName_);
}

bool TMpris::registerOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object answers its messages itself: Qt's adaptors give a property
    // write no way to refuse a value (a loop status the player does not
    // have) as an invalid argument.
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), this,
                                   QDBusConnection::SingleNode))
        return false;
    // One player runs at a time, but a name left by another program that
    // calls itself so must not keep this one off the bus.
    for (const QString &name :
         {QStringLiteral("org.mpris.MediaPlayer2.pinply"),
          QStringLiteral("org.mpris.MediaPlayer2.pinply.instance%1").arg(getpid())}) {
        if (bus.registerService(name)) {
            busName_ = name;
            break;
        }
    }
    if (busName_.isEmpty()) {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    // The poller's run is where the state changes on its own: the end of a
    // medium, the next entry opened. No tick of our own while idle.
    told_ = form_->state();
    told_.position = 0;
    connect(form_, &TForm1::polled, this, [this](const TPlayerState &now) { announce(now); });
    return true;
}

bool TMpris::deviceOpen() const {
    return form_->state().open;
}

QString TMpris::playbackStatus() const {
    return statusOf(form_->state());
}

QString TMpris::trackId() const {
    return trackIdOf(form_->state());
}

QVariantMap TMpris::metadata() const {
    return metadataOf(form_->state());
}

QString TMpris::loopStatus() const {
    return loopOf(form_->state());
}

bool TMpris::setLoopStatus(const QString &status) {
    // Repeat covers the whole list (a single file repeats as a list of one
    // does): there is no repeat of one track within a list.
    if (status != QLatin1String("Playlist") && status != QLatin1String("None")) return false;
    form_->setRepeat(status == QLatin1String("Playlist"));
    afterCommand();
    return true;
}

qlonglong TMpris::position() const {
    const TPlayerState now = form_->state();
    return now.open ? qlonglong(now.position) * 1000 : 0;
}

bool TMpris::canGoNext() const {
    return form_->state().canNext;
}

bool TMpris::canGoPrevious() const {
    return form_->state().canPrevious;
}

void TMpris::play() {
    if (deviceOpen()) form_->playMedium();
    afterCommand();
}

void TMpris::stop() {
    if (deviceOpen()) form_->stopMedium();
    afterCommand();
}

void TMpris::playPause() {
    // Stopping keeps the place and the play button goes on from it: the
    // player's stop is a pause.
    if (playbackStatus() == QLatin1String("Playing"))
        stop();
    else
        play();
}

void TMpris::next() {
    // A step that leads nowhere would still stop the poller, as the button
    // does; a client told it cannot step expects nothing to happen.
    if (canGoNext()) form_->stepNext();
    afterCommand();
}

void TMpris::previous() {
    if (canGoPrevious()) form_->stepBack();
    afterCommand();
}

void TMpris::seek(qlonglong offsetUs) {
    const TPlayerState before = form_->state();
    if (!before.open) return;
    // Past the end the medium ends, as by playing to it; before the start
    // is the start.
    form_->seekTo(std::max<qlonglong>(before.position + offsetUs / 1000, 0));
    const TPlayerState after = form_->state();
    if (after.open && after.medium == before.medium && after.position < after.length)
        announceSeek(qlonglong(after.position) * 1000);
    afterCommand();
}

void TMpris::setPosition(const QString &track, qlonglong positionUs) {
    // A position for another track than the one open now, or before the
    // start, is ignored, as MPRIS asks.
    const TPlayerState before = form_->state();
    if (!before.open || track != trackIdOf(before) || positionUs < 0) return;
    form_->seekTo(positionUs / 1000);
    const TPlayerState after = form_->state();
    if (after.open && after.medium == before.medium && after.position < after.length)
        announceSeek(qlonglong(after.position) * 1000);
    afterCommand();
}

void TMpris::raise() {
    form_->showInFront();
}

void TMpris::quit() {
    form_->quitPlayer();
}

void TMpris::announceSeek(qlonglong positionUs) {
    emit seeked(positionUs);
    if (busName_.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                   QString::fromLatin1(kPlayerInterface), QStringLiteral("Seeked"));
    signal << positionUs;
    QDBusConnection::sessionBus().send(signal);
}

void TMpris::afterCommand() {
    announce(form_->state());
}

void TMpris::announce(const TPlayerState &now) {
    if (busName_.isEmpty()) return;
    TPlayerState told = now;
    told.position = 0; // clients follow the position on their own
    if (told == told_) return;
    QVariantMap changed;
    if (statusOf(told) != statusOf(told_)) changed.insert("PlaybackStatus", statusOf(told));
    if (told.open != told_.open || told.medium != told_.medium || told.file != told_.file ||
        told.length != told_.length)
        changed.insert("Metadata", metadataOf(told));
    if (loopOf(told) != loopOf(told_)) changed.insert("LoopStatus", loopOf(told));
    if (told.canNext != told_.canNext) changed.insert("CanGoNext", told.canNext);
    if (told.canPrevious != told_.canPrevious) changed.insert("CanGoPrevious", told.canPrevious);
    if (told.open != told_.open) {
        changed.insert("CanPlay", told.open);
        changed.insert("CanPause", told.open);
        changed.insert("CanSeek", told.open);
    }
    told_ = told;
    if (changed.isEmpty()) return; // a change clients do not see (stopped, not ready)
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString TMpris::introspect(const QString &) const {
    return QString::fromLatin1(kIntrospection);
}

QVariantMap TMpris::properties(const QString &interface) const {
    if (interface == QLatin1String(kRootInterface))
        return {{"CanQuit", true},
                {"CanRaise", true},
                {"HasTrackList", false},
                {"Identity", QString::fromUtf8(ui::kAppTitle)},
                {"DesktopEntry", QStringLiteral("pinply")},
                // Files come in by the player's own ways.
                {"SupportedUriSchemes", QStringList()},
                {"SupportedMimeTypes", QStringList()}};
    if (interface == QLatin1String(kPlayerInterface)) {
        const TPlayerState now = form_->state();
        return {{"PlaybackStatus", statusOf(now)},
                {"LoopStatus", loopOf(now)},
                {"Rate", 1.0},
                {"MinimumRate", 1.0},
                {"MaximumRate", 1.0},
                {"Volume", 1.0},
                {"Metadata", metadataOf(now)},
                {"Position", now.open ? qlonglong(now.position) * 1000 : qlonglong(0)},
                {"CanGoNext", now.canNext},
                {"CanGoPrevious", now.canPrevious},
                {"CanPlay", now.open},
                {"CanPause", now.open},
                {"CanSeek", now.open},
                {"CanControl", true}};
    }
    return {};
}

bool TMpris::handleMessage(const QDBusMessage &message, const QDBusConnection &bus) {
    const QString interface = message.interface();
    const QString member = message.member();
    const QString signature = message.signature();
    const QList<QVariant> args = message.arguments();
    auto reply = [&](const QList<QVariant> &values = {}) {
        QDBusMessage r = message.createReply(values);
        bus.send(r);
        return true;
    };
    auto refuse = [&](QDBusError::ErrorType type, const QString &text) {
        bus.send(message.createErrorReply(type, text));
        return true;
    };

    if (interface == QLatin1String(kPropertiesInterface)) {
        // Reads raise nothing: they need no guard, and so can open no box.
        if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
            const QVariantMap all = properties(args[0].toString());
            if (all.isEmpty()) return refuse(QDBusError::UnknownInterface, args[0].toString());
            return reply({QVariant::fromValue(all)});
        }
        if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
            const QVariantMap all = properties(args[0].toString());
            const auto it = all.find(args[1].toString());
            if (it == all.end()) return refuse(QDBusError::UnknownProperty, args[1].toString());
            return reply({QVariant::fromValue(QDBusVariant(*it))});
        }
        if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
            const QString name = args[1].toString();
            if (!properties(args[0].toString()).contains(name))
                return refuse(QDBusError::UnknownProperty, name);
            if (args[0].toString() != QLatin1String(kPlayerInterface) ||
                name != QLatin1String("LoopStatus"))
                return refuse(QDBusError::PropertyReadOnly, name + " cannot be set");
            const QVariant value = qvariant_cast<QDBusVariant>(args[2]).variant();
            bool taken = false;
            if (value.metaType() == QMetaType::fromType<QString>())
                plat::guarded([&] { taken = setLoopStatus(value.toString()); });
            if (!taken)
                return refuse(QDBusError::InvalidArgs,
                              QStringLiteral("LoopStatus: the player repeats the whole list "
                                             "(Playlist) or nothing (None)"));
            return reply();
        }
        return false;
    }

    // Commands: each runs as a handler does, its failure shown as a
    // handler's is; the caller has its answer in any case.
    using Command = std::function<void()>;
    Command command;
    if (interface == QLatin1String(kRootInterface) && signature.isEmpty()) {
        if (member == QLatin1String("Raise")) command = [this] { raise(); };
        if (member == QLatin1String("Quit")) command = [this] { quit(); };
    } else if (interface == QLatin1String(kPlayerInterface)) {
        if (signature.isEmpty()) {
            if (member == QLatin1String("Play")) command = [this] { play(); };
            if (member == QLatin1String("Pause")) command = [this] { stop(); };
            if (member == QLatin1String("PlayPause")) command = [this] { playPause(); };
            if (member == QLatin1String("Stop")) command = [this] { stop(); };
            if (member == QLatin1String("Next")) command = [this] { next(); };
            if (member == QLatin1String("Previous")) command = [this] { previous(); };
        } else if (member == QLatin1String("Seek") && signature == QLatin1String("x")) {
            command = [this, offset = args[0].toLongLong()] { seek(offset); };
        } else if (member == QLatin1String("SetPosition") && signature == QLatin1String("ox")) {
            command = [this, track = qvariant_cast<QDBusObjectPath>(args[0]).path(),
                       at = args[1].toLongLong()] { setPosition(track, at); };
        }
    }
    if (!command) {
        if (interface != QLatin1String(kRootInterface) &&
            interface != QLatin1String(kPlayerInterface))
            return false; // introspection and the like: the bus's own answers
        return refuse(QDBusError::UnknownMethod, member + " (" + signature + ")");
    }
    // The answer goes first: Quit ends the program, and a command may wait
    // in a box (a file that does not open) while the caller waits for it.
    reply();
    plat::guarded(command);
    return true;
}

#include "mpris.moc"
