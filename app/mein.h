#pragma once
// The main window: the character, its control strip and the display panel,
// with the state its handlers share.
#include "app/controls.h"
#include "app/timer.h"
#include "intake/findfile.h"
#include "intake/folder_dialog.h"
#include "playback/mplayer.h"
#include "playback/playlist.h"

#include <QImage>
#include <QPolygon>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QLineEdit;
class QMenu;
class QScrollBar;
class QAction;
class TSettings;
class TForm2;

// What one look at the player finds: the state a remote control shows. A
// small value, compared as a whole, so that a watcher tells its clients of
// a change only when there is one.
struct TPlayerState {
    bool open = false;        // a medium is open on the device
    uint16_t medium = 0;      // which open that is: a new number for every open
    uint8_t mode = 0;         // the device's mode (media::Mode...)
    int32_t position = 0;     // position and length in the device's unit,
    int32_t length = 0;       // milliseconds
    std::string file;         // openedFile: the path last handed to the device
    int32_t repeatOn = 0;     // as the window has it: on only when exactly 1
    bool canNext = false;     // a step forward would make another entry current
    bool canPrevious = false; // and a step back
    bool operator==(const TPlayerState &) const = default;
};

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // `args`: the command line's paths; `backend`: the media back end that
    // MediaPlayer1 plays through.
    TForm1(const std::vector<std::string> &args, std::shared_ptr<media::Backend> backend);
    ~TForm1() override;

    // Controls.
    TImage *Image1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    TMediaPlayer *MediaPlayer1 = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TBitBtn *BitBtn2 = nullptr;
    QWidget *Panel1 = nullptr;

    // Timers.
    TTimer *Timer1 = nullptr;    // times a left press
    TTimer *Timer2 = nullptr;    // returns the background to cyan
    TTimer *Timer3 = nullptr;    // watches the foreground window
    TTimer *playTimer = nullptr; // the poller

    // Popup menu.
    QMenu *PopupMenu1 = nullptr;
    QAction *pmOpen = nullptr;      // open files
    QAction *pmfoldOpen = nullptr;  // open a folder with its subfolders
    QAction *N2 = nullptr;          // separator
    QAction *pmKurikaesi = nullptr; // kurikaeshi, "repeat": on or off
    QAction *pmVajHel = nullptr;    // bājon & herupu, "version and help"
    QAction *pmSaisyou = nullptr;   // saishō(-ka), "minimise"
    QAction *pmCansel = nullptr;    // kyanseru, "cancel": close the menu
    QAction *N1 = nullptr;          // separator
    QAction *pmSyuryo = nullptr;    // shūryō, "end": exit

    // Shared state of the window's handlers.
    uintptr_t mainWindowHandle = 0;
    uintptr_t lastForeground = 0;
    int32_t dragOffsetX = 0, dragOffsetY = 0;
    int32_t rightDownX = 0, rightDownY = 0;
    bool rightDragging = false;
    bool leftHeld = false;
    bool longPress = false;
    int32_t holdTicks = 0;
    int32_t flashTicks = 0;
    int32_t repeatOn = 0; // repeat, on only when exactly 1; stored as "kurikaesi"
    // memoFilmei (memo of file names: the entries), fileCount, fileIndex
    // and currentFile.
    TPlaylist playlist;
    std::string openedFile;
    bool openFailed = false;
    QRegion windowRegion;
    std::array<QPoint, 20> rgnPoints{};

    // Colours, 0x00BBGGRR as stored.
    static constexpr uint32_t kCyan = 0xFFFF00;
    static constexpr uint32_t kYellow = 0x00FFFF;
    static constexpr uint32_t kPanelColour = 0xFEDCBA;
    // The display panel's size while no picture is larger.
    static constexpr int kPanelWidth = 360, kPanelHeight = 248;
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t bgr);

    // Start-up and close.
    void FormShow();
    void FormCloseQuery(bool &canClose);
    // The system ends the program (a signal, the session manager): the close
    // request runs as for any close, but a failure to save cannot keep the
    // window open; it is reported on standard error. The window closes in
    // any case. Returns the program's exit status: 0, or 1 when saving failed.
    int endSession();

    // Settings file.
    void loadSettings();
    void saveSettings();
    void readSettings(TSettings &settings);
    void writeSettings(TSettings &settings);

    // Playlist.
    void tugie();  // tsugi e, "to the next": step to the next entry
    void modoru(); // modoru, "go back": step to the previous entry
    void BitBtn1Click();
    void BitBtn2Click();
    // fairu-mei hyōji, "show the file name": the status line's text.
    std::string filemeihyouji(const std::string &state);

    // Playback controller.
    void mediaEturan(); // media etsuran, "view the media": open and play the entry
    void playTimerTimer();
    void ScrollBar1Scroll();

    // The one door for whatever drives the player from outside (MPRIS): the
    // same calls the buttons, the bar and the menu make. Each can throw as
    // the handler it stands for; none opens a box of its own.
    void playMedium(); // the play button
    void stopMedium(); // the stop button
    void stepNext();   // BitBtn2, "次のファイルへ"
    void stepBack();   // BitBtn1, "前のファイルへ"
    // The bar moved to `position` (clamped to the medium) and its seek. At
    // or past the length the medium ends as it would by playing to its end:
    // the list goes on.
    void seekTo(int64_t position);
    // The menu's repeat item, set to on or off.
    void setRepeat(bool on);
    // Brings the player (and its help window) back from the taskbar, in front.
    void showInFront();
    // The menu's exit. While a box waits, the box takes its own default
    // answer first, and the boxes that follow until the window has closed
    // take theirs at once.
    void quitPlayer();
    // A look at the device and the list; asks the device only from its kept
    // state and never raises.
    TPlayerState state();

  signals:
    // After every run of the poller, with what it left.
    void polled(const TPlayerState &state);

  public:
    // File intake: the filter, the folder search and its finder, the two
    // dialogs, dropped files.
    TFindFile *FindFile1 = nullptr;
    TFolderDialog *FolderDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;               // made on first use
    bool chkKakucyoOk(const std::string &path) const; // kakuchō, "extension": accepted?
    bool myIsFolder(const std::string &path) const;
    void fordaKensaku(const std::string &path); // forudā kensaku, "folder search"
    void FindFile1Find(TFindFile *Sender, const TFindData &FindData, const std::string &CurrentDir,
                       bool &Cancel);
    void pmOpenClick();
    void pmfoldOpenClick();
    // Files and folders dropped on the window, in the drag source's order.
    void WMDropFiles(const std::vector<std::string> &paths);

    // Window shape.
    void makeRgn();                 // the outline's region
    void futiRgn(QPainter &canvas); // fuchi, "rim": the outline's thin black frame
    void FormPaint(QPainter &canvas);

    // Mouse gestures.
    void WMRButtonDown();
    void WMMouseMove(bool rightButtonAlone);
    void WMRButtonUp();
    void WMLButtonDown();
    void WMLButtonUp();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    // Popup menu commands.
    void PopupMenu1Popup();
    void pmKurikaesiClick(); // repeat on or off
    void pmVajHelClick();    // version and help
    void pmSaisyouClick();   // minimise
    void pmCanselClick();    // close the menu, hand the focus back
    void pmSyuryoClick();    // exit

    // Sizes the window, keeping its top-left corner.
    void SetWidth(int w);
    void SetHeight(int h);
    void SetTop(int y);
    void SetLeft(int x);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dropEvent(QDropEvent *) override;

  private:
    void fitPanel(const TRect &picture);
    void buildMenu();
    void watchForeground();
    void followForeground();
    void poll();
    void showStatus(const std::string &text);
    void connectMenu();
    void restartTimer2();
    void restoreTogether();
    void connectScrollBar();
    void takeCommandLine();
    // Every intake: nothing while one runs; reset the list, gather into it,
    // start its first entry.
    void takeIn(const std::function<void()> &gather);
    // Files and folders, as the command line and a drop give them.
    void takePaths(const std::vector<std::string> &paths);
    void makeIntakeComponents();
    std::vector<std::string> runOpenDialog();
    void followServerPlace(bool spontaneous);
    void takeServerPlace();
    std::vector<std::string> args_;
    QPoint serverDragOffset_; // a drag's offset in the server's pixels (scaled screens)
    QTimer placeCheck_;       // re-reads the place once outside changes settle
    uint32_t color_ = 0;
    bool shown_ = false;
    bool ending_ = false;          // endSession has run the close request
    std::unique_ptr<TForm2> help_; // Form2, made on first use
    // An intake is under way; a search runs the window's events, and further
    // intake requests are ignored until it ends.
    bool intakeBusy_ = false;
};

// The one main window, reachable from every handler.
extern TForm1 *Form1;
