#pragma once
// The player on the session bus as an MPRIS 2 media player, so that media
// keys, the desktop's "now playing" widget and playerctl can see and drive
// it. It drives the window only through the window's door for remote
// controls, as the buttons, the bar and the menu do.
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "app/mein.h"

class TMpris : public QDBusVirtualObject {
    Q_OBJECT
  public:
    explicit TMpris(TForm1 *form);
    ~TMpris() override;

    // Connects to the session bus and takes the player's bus name (with a
    // ".instance<pid>" suffix when the plain one is taken). False when there
    // is no bus or no name could be had; the player then goes on without.
    bool registerOnBus();
    const QString &busName() const { return busName_; }

    // What clients read: a look at the player that asks the device only for
    // what it keeps, so that a read never raises and never opens a box.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    QString loopStatus() const;
    qlonglong position() const; // microseconds
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool deviceOpen() const;
    QString trackId() const;

    // What clients ask for.
    // False for a status the player does not have ("Track" among them).
    bool setLoopStatus(const QString &status);
    void play();
    void stop();
    void playPause();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QString &trackId, qlonglong positionUs);
    void raise();
    void quit();

    // The bus's side: introspection, properties and commands.
    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &bus) override;

  signals:
    void seeked(qlonglong positionUs);

  private:
    QVariantMap properties(const QString &interface) const;
    void announceSeek(qlonglong positionUs);
    // Tells clients what differs between `now` and what they were last told.
    void announce(const TPlayerState &now);
    void afterCommand();
    TForm1 *form_;
    QString busName_;
    TPlayerState told_; // as last announced; its position is not announced
};
