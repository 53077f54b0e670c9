#pragma once
// The player on the session bus as an MPRIS 2 media player, so that media
// keys, the desktop's "now playing" widget and playerctl can see and drive
// it. Every command runs the window's own handler, as the click would.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

class TForm1;

class TMpris : public QObject {
    Q_OBJECT
  public:
    explicit TMpris(TForm1 *form);
    ~TMpris() override;

    // Connects to the session bus and takes the player's bus name (with a
    // ".instance<pid>" suffix when the plain one is taken). False when there
    // is no bus or no name could be had; the player then goes on without.
    bool registerOnBus();
    const QString &busName() const { return busName_; }

    // What clients read.
    QString playbackStatus();
    QVariantMap metadata();
    QString loopStatus() const;
    qlonglong position(); // microseconds
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool deviceOpen() const;

    // What clients ask for.
    void setLoopStatus(const QString &status);
    void play();
    void stop();
    void playPause();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QString &trackId, qlonglong positionUs);
    void raise();
    void quit();

    // Compares what clients see with what they were last told and signals
    // the differences. Cheap: run on the poller's tick and after commands.
    void checkChanges();

  signals:
    void seeked(qlonglong positionUs);

  private:
    QString trackId() const;
    void seekTo(qlonglong targetMs);
    TForm1 *form_;
    QString busName_;
    QVariantMap told_; // the properties as last signalled
};
