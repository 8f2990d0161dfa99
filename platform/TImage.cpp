// The picture control: a QImage canvas shown 1:1 in logical pixels.
#include "platform/TImage.h"

#include "platform/Strings.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

QImage ReadXpm(const QString& path)
{
    // Told the format and forbidden to guess, the reader uses its built-in
    // XPM decoder; otherwise it loads every image plugin (and the JPEG
    // library) to ask each whether it reads XPM too.
    QImageReader reader(path, "xpm");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    // Hover previews need movements without a button held down.
    setMouseTracking(true);
}

QImage& TImage::Canvas()
{
    if (canvas_.isNull()) {
        canvas_ = QImage(size(), QImage::Format_RGB32);
        canvas_.fill(Qt::white);
        // From now on the picture covers the control: no background to paint.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    return canvas_;
}

void TImage::LoadFromResourceName(const QString& name)
{
    QImage image = ReadXpm(QStringLiteral(":/bitmaps/") + name);
    if (image.isNull()) throw Exception(QStringLiteral("Resource %1 not found").arg(name));
    // One conversion here keeps every later copy a plain row copy.
    canvas_ = image.convertToFormat(QImage::Format_RGB32);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update();
}

void TImage::FillRect(const QRect& rect, QColor colour)
{
    QPainter painter(&Canvas());
    painter.fillRect(rect, colour);
    painter.end();
    update(rect);
}

void TImage::CopyRect(QPoint dest, const TImage& source, const QRect& src)
{
    const QImage& from = source.Picture();
    QImage& to = Canvas();
    // Clip to the source, move the target by as much, then clip to us.
    const QRect clipped = src & from.rect();
    const QPoint shifted = dest + (clipped.topLeft() - src.topLeft());
    const QRect target = QRect(shifted, clipped.size()) & to.rect();
    if (target.isEmpty()) return;
    const QPoint origin = clipped.topLeft() + (target.topLeft() - shifted);

    // A row copy per line: a painter costs more than the pixels of a cell.
    // (bits() once, not scanLine() per row: each of those checks for sharing.)
    const size_t toStride = static_cast<size_t>(to.bytesPerLine());
    const size_t fromStride = static_cast<size_t>(from.bytesPerLine());
    const size_t rowBytes = static_cast<size_t>(target.width()) * sizeof(QRgb);
    uchar* d = to.bits() + static_cast<size_t>(target.y()) * toStride + static_cast<size_t>(target.x()) * sizeof(QRgb);
    const uchar* s =
        from.constBits() + static_cast<size_t>(origin.y()) * fromStride + static_cast<size_t>(origin.x()) * sizeof(QRgb);
    for (int y = 0; y < target.height(); ++y, d += toStride, s += fromStride) std::memcpy(d, s, rowBytes);
    update(target);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (canvas_.isNull()) return;  // never drawn on: show nothing
    QPainter painter(this);
    // Rect by rect: two highlights far apart must not repaint all between.
    // Under a clip of several rects the painter copies an image span by
    // span, several times slower, so each rect gets a clip of its own.
    const QRegion& region = event->region();
    for (const QRect& rect : region) {
        const QRect area = rect & canvas_.rect();
        if (area.isEmpty()) continue;
        if (region.rectCount() > 1) painter.setClipRect(area);
        painter.drawImage(area, canvas_, area);
    }
}

namespace {

// Floor, not round: a pointer at x = 32.6 still lies in the first cell, and
// one just left of the control must stay negative.
QPoint PixelOf(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

}  // namespace

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = PixelOf(event);
    emit MouseMove(event->modifiers(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = PixelOf(event);
    emit MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    emit KeyDown(event->key(), event->modifiers(), handled);
    handledKey_ = handled ? event->key() : 0;
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// The release of a key the handler took is ours too: no need to offer it to
// every window around.
void TImage::keyReleaseEvent(QKeyEvent* event)
{
    if (handledKey_ != 0 && event->key() == handledKey_)
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

void TImage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    emit Enter();
}

void TImage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit Exit();
}
