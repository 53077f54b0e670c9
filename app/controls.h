#pragma once
// The window's own picture controls: the character picture and the step
// buttons with their arrow strips.
#include <QImage>
#include <QPushButton>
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
