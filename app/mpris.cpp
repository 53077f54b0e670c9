// MPRIS 2 on the session bus: the two interfaces as adaptors over TMpris,
// which reads the player's state and runs the window's handlers.
#include "app/mpris.h"

#include "app/application.h"
#include "app/mein.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/guard.h"
#include "platform/text.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QScrollBar>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char *kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// A property read for the bus: a handler that fails gives the fallback.
template <class T, class F> T read(F f, T fallback) {
    T value = fallback;
    plat::guarded([&] { value = f(); });
    return value;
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
    QString playbackStatus() const {
        return read([this] { return owner_->playbackStatus(); }, QStringLiteral("Stopped"));
    }
    QString loopStatus() const {
        return read([this] { return owner_->loopStatus(); }, QStringLiteral("None"));
    }
    void setLoopStatus(const QString &s) {
        plat::guarded([&] { owner_->setLoopStatus(s); });
    }
    double one() const { return 1.0; }
    bool yes() const { return true; }
    QVariantMap metadata() const {
        return read([this] { return owner_->metadata(); }, QVariantMap());
    }
    qlonglong position() const {
        return read([this] { return owner_->position(); }, qlonglong(0));
    }
    bool canGoNext() const {
        return read([this] { return owner_->canGoNext(); }, false);
    }
    bool canGoPrevious() const {
        return read([this] { return owner_->canGoPrevious(); }, false);
    }
    bool deviceOpen() const {
        return read([this] { return owner_->deviceOpen(); }, false);
    }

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
    // The poller's tick is where the state changes on its own: the end of a
    // medium, the next entry opened. No tick of our own while idle.
    auto tick = std::move(form_->playTimer->OnTimer);
    form_->playTimer->OnTimer = [this, tick = std::move(tick)] {
        if (tick) tick();
        checkChanges();
    };
    told_ = {{"PlaybackStatus", playbackStatus()}, {"Metadata", metadata()},
             {"LoopStatus", loopStatus()},         {"CanGoNext", canGoNext()},
             {"CanGoPrevious", canGoPrevious()},   {"CanPlay", deviceOpen()},
             {"CanPause", deviceOpen()},           {"CanSeek", deviceOpen()}};
    return true;
}

bool TMpris::deviceOpen() const {
    return form_->MediaPlayer1->DeviceID() != 0;
}

QString TMpris::playbackStatus() {
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    if (!form_->MediaPlayer1->Observe(mode, pos, len)) return QStringLiteral("Stopped");
    if (mode == media::ModePlay) return QStringLiteral("Playing");
    if (mode == media::ModePause) return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QString TMpris::trackId() const {
    // A new id for every medium opened: the device's id counts the opens.
    const uint16_t id = form_->MediaPlayer1->DeviceID();
    return id ? QStringLiteral("/pinply/track/%1").arg(id) : QString::fromLatin1(kNoTrack);
}

QVariantMap TMpris::metadata() {
    QVariantMap m;
    m.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(trackId())));
    const std::string &file = form_->openedFile;
    if (file.empty()) return m;
    // The path's bytes as they are, escaped: a URL for any name.
    const QByteArray full = QByteArray::fromStdString(plat::absolutePath(file));
    m.insert("xesam:url", QString::fromLatin1("file://" + full.toPercentEncoding("/")));
    m.insert("xesam:title", plat::toQString(plat::fileNameOf(file)));
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    if (form_->MediaPlayer1->Observe(mode, pos, len))
        m.insert("mpris:length", qlonglong(len) * 1000);
    return m;
}

QString TMpris::loopStatus() const {
    return form_->repeatOn == 1 ? QStringLiteral("Playlist") : QStringLiteral("None");
}

void TMpris::setLoopStatus(const QString &status) {
    // Repeat covers the whole list; a single file repeats as the list does.
    if (status == QLatin1String("Playlist"))
        form_->repeatOn = 1;
    else if (status == QLatin1String("None"))
        form_->repeatOn = 0;
    checkChanges();
}

qlonglong TMpris::position() {
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    return form_->MediaPlayer1->Observe(mode, pos, len) ? qlonglong(pos) * 1000 : 0;
}

bool TMpris::canGoNext() const {
    return form_->playlist.canStepNext(form_->repeatOn);
}

bool TMpris::canGoPrevious() const {
    return form_->playlist.canStepBack();
}

void TMpris::play() {
    if (deviceOpen()) form_->MediaPlayer1->PerformClick(btPlay);
    checkChanges();
}

void TMpris::stop() {
    if (deviceOpen()) form_->MediaPlayer1->PerformClick(btStop);
    checkChanges();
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
    if (canGoNext()) form_->BitBtn2Click();
    checkChanges();
}

void TMpris::previous() {
    if (canGoPrevious()) form_->BitBtn1Click();
    checkChanges();
}

void TMpris::seekTo(qlonglong targetMs) {
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    if (!form_->MediaPlayer1->Observe(mode, pos, len)) return;
    // As the user moves the bar: its value, then the bar's seek.
    QScrollBar *bar = form_->ScrollBar1;
    bar->setMaximum(len);
    bar->setValue(int(std::clamp<qlonglong>(targetMs, 0, len)));
    form_->ScrollBar1Scroll();
    emit seeked(position());
    checkChanges();
}

void TMpris::seek(qlonglong offsetUs) {
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    if (!form_->MediaPlayer1->Observe(mode, pos, len)) return;
    const qlonglong target = pos + offsetUs / 1000;
    if (target > len) {
        next(); // past the end: on to the next entry, as MPRIS asks
        return;
    }
    seekTo(std::max<qlonglong>(target, 0));
}

void TMpris::setPosition(const QString &track, qlonglong positionUs) {
    uint8_t mode = 0;
    int32_t pos = 0, len = 0;
    if (track != trackId() || !form_->MediaPlayer1->Observe(mode, pos, len)) return;
    if (positionUs < 0 || positionUs / 1000 > len) return;
    seekTo(positionUs / 1000);
}

void TMpris::raise() {
    if (form_->isMinimized()) form_->showNormal();
    form_->raise();
    form_->activateWindow();
}

void TMpris::quit() {
    form_->pmSyuryoClick(); // as the menu's exit command
}

void TMpris::checkChanges() {
    if (busName_.isEmpty()) return;
    const QVariantMap now = {{"PlaybackStatus", playbackStatus()}, {"Metadata", metadata()},
                             {"LoopStatus", loopStatus()},         {"CanGoNext", canGoNext()},
                             {"CanGoPrevious", canGoPrevious()},   {"CanPlay", deviceOpen()},
                             {"CanPause", deviceOpen()},           {"CanSeek", deviceOpen()}};
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (told_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (changed.isEmpty()) return;
    told_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

#include "mpris.moc"
