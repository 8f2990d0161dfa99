// A picture control with a drawable canvas: the board and the tile images.
#pragma once

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The drawing surface, created white at the control's size the first
    // time it is used. Always QImage::Format_RGB32.
    QImage& Canvas();
    bool HasCanvas() const { return !canvas_.isNull(); }

    // Replaces the picture with a named image compiled into the executable.
    void LoadFromResourceName(const QString& name);

    // Paints a rectangle of the canvas in one colour.
    void FillRect(const QRect& rect, QColor colour);

    // Same-size copy of source's canvas rectangle src to this canvas at dest.
    // Only pixels that really change are sent to the screen.
    void CopyRect(QPoint dest, const TImage& source, const QRect& src);

signals:
    void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage canvas_;
};
