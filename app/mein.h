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
    TTimer *Timer1 = nullptr;
    TTimer *Timer2 = nullptr;
    TTimer *Timer3 = nullptr;
    TTimer *playTimer = nullptr;

    // Popup menu.
    QMenu *PopupMenu1 = nullptr;
    QAction *pmOpen = nullptr, *pmfoldOpen = nullptr, *N2 = nullptr, *pmKurikaesi = nullptr,
            *pmVajHel = nullptr, *pmSaisyou = nullptr, *pmCansel = nullptr, *N1 = nullptr,
            *pmSyuryo = nullptr;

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
    int32_t repeatOn = 0;
    // memoFilmei, fileCount, fileIndex and currentFile.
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
    void tugie();
    void modoru();
    void BitBtn1Click();
    void BitBtn2Click();
    std::string filemeihyouji(const std::string &state);

    // Playback controller.
    void mediaEturan();
    void playTimerTimer();
    void ScrollBar1Scroll();

    // File intake: the filter, the folder search and its finder, the two
    // dialogs, dropped files.
    TFindFile *FindFile1 = nullptr;
    TFolderDialog *FolderDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr; // made on first use
    bool chkKakucyoOk(const std::string &path) const;
    bool myIsFolder(const std::string &path) const;
    void fordaKensaku(const std::string &path);
    void FindFile1Find(TFindFile *Sender, const TFindData &FindData, const std::string &CurrentDir,
                       bool &Cancel);
    void pmOpenClick();
    void pmfoldOpenClick();
    // Files and folders dropped on the window, in the drag source's order.
    void WMDropFiles(const std::vector<std::string> &paths);

    // Window shape.
    void makeRgn();
    void futiRgn(QPainter &canvas);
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
    void pmKurikaesiClick();
    void pmVajHelClick();
    void pmSaisyouClick();
    void pmCanselClick();
    void pmSyuryoClick();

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
    void connectMenu();
    void restartTimer2();
    void restoreTogether();
    void connectScrollBar();
    void takeCommandLine();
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
