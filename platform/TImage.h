// A picture control with a drawable canvas: the board and the tile images.
#pragma once

#include <QImage>
#include <QWidget>

// Reads an XPM image (the pictures compiled into the executable are XPM).
QImage ReadXpm(const QString& path);

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The drawing surface, created white at the control's size the first
    // time it is used. Always QImage::Format_RGB32. Whoever draws on it
    // directly asks for the repaint.
    QImage& Canvas();
    // Whether anything was drawn since the control was made.
    bool HasCanvas() const { return !canvas_.isNull(); }

    // The picture as shown, for reading (null before anything was drawn).
    const QImage& Picture() const { return canvas_; }

    // Replaces the picture with a named XPM image compiled into the
    // executable.
    void LoadFromResourceName(const QString& name);

    // Paints a rectangle of the canvas in one colour.
    void FillRect(const QRect& rect, QColor colour);

    // Same-size copy of source's picture rectangle src to this picture at
    // dest, clipped to both pictures; repaints what it covered.
    void CopyRect(QPoint dest, const TImage& source, const QRect& src);

signals:
    void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Keys pressed while the control has the keyboard focus; Handled set to
    // false lets a key go on to the window (Tab, shortcuts).
    void KeyDown(int Key, Qt::KeyboardModifiers Shift, bool& Handled);
    void Enter();  // the keyboard focus came
    void Exit();   // and went

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QImage canvas_;
    int handledKey_ = 0;  // the last key a KeyDown handler took
};
