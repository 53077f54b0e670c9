#pragma once
// The window's own controls: the character picture, the step buttons with
// their arrow strips, and the position bar.
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

// The character picture: drawn on the window's surface, beneath every other
// control, and takes no mouse input.
class TImage : public QWidget {
  public:
    explicit TImage(QWidget *parent);
    void setPicture(const QImage &image);
    const QImage &picture() const { return picture_; }
    // The same picture at twice the size, painted instead on scaled screens.
    void setPicture2x(const QImage &image);

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    QImage picture_, picture2x_;
};

// A push button with a two-image strip (normal, disabled), its picture set
// against the left or the right edge.
class TBitBtn : public QPushButton {
  public:
    enum Layout { blGlyphLeft, blGlyphRight };
    TBitBtn(QWidget *parent, Layout layout);
    void setGlyph(const QImage &strip);
    // The strip at twice the size, painted instead on scaled screens.
    void setGlyph2x(const QImage &strip);

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    Layout layout_;
    QImage normal_, disabled_, normal2x_, disabled2x_;
};

// The position bar. The poller sets its value five times a second, while its
// thumb moves a pixel only every so often: it repaints when the thumb moves,
// and paints all of itself, so that the window beneath is not painted again.
class TScrollBar : public QScrollBar {
  public:
    TScrollBar(Qt::Orientation orientation, QWidget *parent);

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *) override;

  private:
    QRect thumb() const;
    QRect painted_; // the thumb as last asked to be painted
};
