// MPRIS 2 on the session bus: the two interfaces as adaptors over TMpris,
// which reads the player's state and drives it through the window's door.
#include "app/mpris.h"

#include "app/application.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/guard.h"
#include "platform/text.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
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

// org.mpris.MediaPlayer2: the application.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
  public:
    explicit RootAdaptor(TMpris *owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return QString::fromUtf8(ui::kAppTitle); }
    QString desktopEntry() const { return QStringLiteral("pinply"); }
    QStringList none() const { return {}; } // files come in by the player's own ways

  public slots:
    void Raise() {
        plat::guarded([this] { owner_->raise(); });
    }
    void Quit() {
        plat::guarded([this] { owner_->quit(); });
    }

  private:
    TMpris *owner_;
};

// org.mpris.MediaPlayer2.Player: playback.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ deviceOpen)
    Q_PROPERTY(bool CanPause READ deviceOpen)
    Q_PROPERTY(bool CanSeek READ deviceOpen)
    Q_PROPERTY(bool CanControl READ yes)
  public:
    explicit PlayerAdaptor(TMpris *owner) : QDBusAbstractAdaptor(owner), owner_(owner) {
        connect(owner, &TMpris::seeked, this, &PlayerAdaptor::Seeked);
    }
    // Reads raise nothing: they need no guard, and so can open no box.
    QString playbackStatus() const { return owner_->playbackStatus(); }
    QString loopStatus() const { return owner_->loopStatus(); }
    void setLoopStatus(const QString &s) {
        plat::guarded([&] { owner_->setLoopStatus(s); });
    }
    double one() const { return 1.0; }
    bool yes() const { return true; }
    QVariantMap metadata() const { return owner_->metadata(); }
    qlonglong position() const { return owner_->position(); }
    bool canGoNext() const { return owner_->canGoNext(); }
    bool canGoPrevious() const { return owner_->canGoPrevious(); }
    bool deviceOpen() const { return owner_->deviceOpen(); }

  public slots:
    void Play() {
        plat::guarded([this] { owner_->play(); });
    }
    void Pause() {
        plat::guarded([this] { owner_->stop(); });
    }
    void PlayPause() {
        plat::guarded([this] { owner_->playPause(); });
    }
    void Stop() {
        plat::guarded([this] { owner_->stop(); });
    }
    void Next() {
        plat::guarded([this] { owner_->next(); });
    }
    void Previous() {
        plat::guarded([this] { owner_->previous(); });
    }
    void Seek(qlonglong offset) {
        plat::guarded([&] { owner_->seek(offset); });
    }
    void SetPosition(const QDBusObjectPath &track, qlonglong at) {
        plat::guarded([&] { owner_->setPosition(track.path(), at); });
    }

  signals:
    void Seeked(qlonglong position);

  private:
    TMpris *owner_;
};

} // namespace

TMpris::TMpris(TForm1 *form) : form_(form) {
    new RootAdaptor(this);
    new PlayerAdaptor(this);
}

TMpris::~TMpris() {
    if (busName_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(busName_);
}

bool TMpris::registerOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportAdaptors))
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

void TMpris::setLoopStatus(const QString &status) {
    // Repeat covers the whole list (a single file repeats as a list of one
    // does): there is no repeat of one track within a list.
    if (status == QLatin1String("Playlist") || status == QLatin1String("None")) {
        form_->setRepeat(status == QLatin1String("Playlist"));
        afterCommand();
    } else if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("LoopStatus \"%1\": the player repeats the whole list "
                                      "(\"Playlist\") or nothing (\"None\")")
                           .arg(status));
    }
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
        emit seeked(qlonglong(after.position) * 1000);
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
        emit seeked(qlonglong(after.position) * 1000);
    afterCommand();
}

void TMpris::raise() {
    form_->showInFront();
}

void TMpris::quit() {
    form_->quitPlayer();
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
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

#include "mpris.moc"
