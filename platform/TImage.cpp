// The picture control: a QImage canvas shown 1:1 in logical pixels.
#include "platform/TImage.h"

#include "platform/Strings.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    // Hover previews need movements without a button held down.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QImage& TImage::Canvas()
{
    if (canvas_.isNull()) {
        canvas_ = QImage(size(), QImage::Format_RGB32);
        canvas_.fill(Qt::white);
    }
    return canvas_;
}

void TImage::LoadFromResourceName(const QString& name)
{
    QImage image(QStringLiteral(":/bitmaps/") + name);
    if (image.isNull()) throw Exception(QStringLiteral("Resource %1 not found").arg(name));
    // One conversion here keeps every later copy a plain memcpy.
    canvas_ = image.convertToFormat(QImage::Format_RGB32);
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
    QImage& to = Canvas();
    const QImage& from = source.canvas_;
    const QRect target = QRect(dest, src.size()) & to.rect();
    const QRect origin = QRect(src.topLeft() + (target.topLeft() - dest), target.size()) & from.rect();
    if (origin.isEmpty()) return;
    const size_t rowBytes = static_cast<size_t>(origin.width()) * sizeof(QRgb);
    bool changed = false;
    for (int y = 0; y < origin.height(); ++y) {
        const uchar* s = from.constScanLine(origin.y() + y) + origin.x() * sizeof(QRgb);
        // constScanLine on the target avoids a detach check per row.
        const uchar* current = to.constScanLine(target.y() + y) + target.x() * sizeof(QRgb);
        if (std::memcmp(current, s, rowBytes) == 0) continue;
        std::memcpy(to.scanLine(target.y() + y) + target.x() * sizeof(QRgb), s, rowBytes);
        changed = true;
    }
    if (changed) update(QRect(target.topLeft(), origin.size()));
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (canvas_.isNull()) return;  // never drawn on: show nothing
    QPainter painter(this);
    const QRect area = event->rect() & canvas_.rect();
    painter.drawImage(area, canvas_, area);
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
