#pragma once
// Top-level windows found by their window class, and the frame that the
// window manager puts round a window.
#include <string_view>

class QImage;
class QPoint;
class QWidget;

namespace plat {

// Gives a top-level window its window class (on X the class half of
// WM_CLASS) and remembers it. Call before the window is first shown.
void setWindowClass(QWidget *window, const char *windowClass);

// Gives a top-level window a thin border from the window manager and nothing
// else: no title bar, so no window menu and no minimise, maximise or close
// buttons, which some window managers (openbox) show on every window with a
// title bar whatever the window asks; the window draws its caption itself.
// Moving is the one action it offers. Call after the window exists natively
// and before it is shown.
void setBorderOnly(QWidget *window);

// While it lives, the moves and resizes of a top-level window that is not
// mapped yet reach the display server without passing the window manager, so
// that the window stands where the toolkit put it when it is mapped. A window
// manager that takes a window's place only from where it stands at mapping
// (XWayland's in weston answers every earlier request with a place of its
// own) then takes that place; one that honours the requests would have given
// the same. Hold it over the moves before the first showing.
class PlaceBeforeMapping {
  public:
    explicit PlaceBeforeMapping(QWidget *window);
    ~PlaceBeforeMapping();
    PlaceBeforeMapping(const PlaceBeforeMapping &) = delete;
    PlaceBeforeMapping &operator=(const PlaceBeforeMapping &) = delete;

  private:
    unsigned long window_ = 0; // the X window while it is held, else 0
    QWidget *widget_ = nullptr;
};

// A top-level window of this program with that class, shown or not; nullptr
// when there is none. Cheap enough to ask on every step of a long loop.
QWidget *windowOfClass(std::string_view windowClass);

// Where a window's client area lies on the screen as the display server has
// it now, and the widths of the frame round it (top: the caption and the
// border above it). A window without a frame has widths of 0.
struct WindowFrame {
    int clientX = 0;
    int clientY = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
WindowFrame windowFrame(QWidget *window);

// Whether the toolkit knows the window to be on the screen. A window shown by
// a loop that runs no events never learns it: its painting goes nowhere.
bool toolkitSeesWindow(QWidget *window);

// Whether drawOnWindow can draw on the window now: it is on the screen, as
// the display server says, in a pixel layout that drawOnWindow knows.
bool canDrawOnWindow(QWidget *window);

// Puts a picture straight onto a window's client area at `at`, past the
// toolkit, for such a window. Nothing where there is no X server.
void drawOnWindow(QWidget *window, const QImage &picture, const QPoint &at);

} // namespace plat
