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
}

void TImage::EnsureCanvas()
{
    if (!canvas_.isNull()) return;
    canvas_ = QImage(size(), QImage::Format_RGB32);
    canvas_.fill(Qt::white);
    Changed();
    // From now on the picture covers the control: no background to paint.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

QImage& TImage::Canvas()
{
    EnsureCanvas();
    Changed();
    return canvas_;
}

void TImage::LoadFromResourceName(const QString& name)
{
    QImage image(QStringLiteral(":/bitmaps/") + name);
    if (image.isNull()) throw Exception(QStringLiteral("Resource %1 not found").arg(name));
    // One conversion here keeps every later copy a plain memcpy.
    canvas_ = image.convertToFormat(QImage::Format_RGB32);
    Changed();
    update();
}

void TImage::FillRect(const QRect& rect, QColor colour)
{
    EnsureCanvas();
    QPainter painter(&canvas_);
    painter.fillRect(rect, colour);
    painter.end();
    Changed();
    update(rect);
}

void TImage::CopyRect(QPoint dest, const TImage& source, const QRect& src)
{
    // The hover path copies every cell on every movement; most copies repeat
    // what the cell already shows, and are answered from the memo alone.
    const int w = src.width(), h = src.height();
    if (memoValidAt_ == version_ && src.size() == memoCell_) {
        // Unsigned: a negative position falls out of range.
        const unsigned col = static_cast<unsigned>(dest.x()) / static_cast<unsigned>(w);
        const unsigned row = static_cast<unsigned>(dest.y()) / static_cast<unsigned>(h);
        if (col < memoColumns_ && row < memoRows_ && static_cast<int>(col) * w == dest.x() &&
            static_cast<int>(row) * h == dest.y()) {
            const CopyMemo& memo = memo_[row * memoColumns_ + col];
            if (memo.source == &source && memo.sourceVersion == source.version_ &&
                memo.sourcePos == src.topLeft())
                return;
        }
    }

    EnsureCanvas();
    const QImage& from = source.canvas_;
    const auto inside = [](const QImage& image, int x, int y, int width, int height) {
        return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= image.width() &&
               y + height <= image.height();
    };
    // The usual case, a whole cell: no clipping needed.
    QRect target(dest, src.size());
    QRect origin = src;
    if (!inside(canvas_, dest.x(), dest.y(), w, h) || !inside(from, src.x(), src.y(), w, h)) {
        // Clip to the source, move the target by as much, then clip to us.
        const QRect clipped = src & from.rect();
        const QPoint shifted = dest + (clipped.topLeft() - src.topLeft());
        target = QRect(shifted, clipped.size()) & canvas_.rect();
        origin = QRect(clipped.topLeft() + (target.topLeft() - shifted), target.size());
        if (target.isEmpty()) return;
    }

    const bool onGrid = target.topLeft() == dest && origin == src && dest.x() % w == 0 && dest.y() % h == 0;
    if (!onGrid) {
        CopyPixels(target, from, origin);
        return;
    }
    if (memoValidAt_ != version_ || memoCell_ != src.size()) {
        memoCell_ = src.size();
        memoColumns_ = static_cast<unsigned>(canvas_.width() / w);
        memoRows_ = static_cast<unsigned>(canvas_.height() / h);
        memo_.assign(size_t{memoColumns_} * memoRows_, {});
    }
    CopyPixels(target, from, origin);
    memo_[static_cast<size_t>(dest.y() / h) * memoColumns_ + static_cast<size_t>(dest.x() / w)] = {
        &source, source.version_, src.topLeft()};
    memoValidAt_ = version_;
}

void TImage::CopyPixels(const QRect& target, const QImage& from, const QRect& origin)
{
    const size_t rowBytes = static_cast<size_t>(origin.width()) * sizeof(QRgb);
    const size_t fromStride = static_cast<size_t>(from.bytesPerLine());
    const size_t toStride = static_cast<size_t>(canvas_.bytesPerLine());
    const uchar* s = from.constBits() + static_cast<size_t>(origin.y()) * fromStride +
                     static_cast<size_t>(origin.x()) * sizeof(QRgb);
    // bits() once, not scanLine() per row: each of those checks for sharing.
    uchar* d = canvas_.bits() + static_cast<size_t>(target.y()) * toStride +
               static_cast<size_t>(target.x()) * sizeof(QRgb);
    for (int y = 0; y < origin.height(); ++y, s += fromStride, d += toStride) {
        // Fixed-size pieces the compiler turns into plain vector moves: a
        // library memcpy call per short row costs more than the copy.
        size_t i = 0;
        for (; i + 16 <= rowBytes; i += 16) std::memcpy(d + i, s + i, 16);
        for (; i < rowBytes; i += sizeof(QRgb)) std::memcpy(d + i, s + i, sizeof(QRgb));
    }
    Changed();
    update(target);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (canvas_.isNull()) return;  // never drawn on: show nothing
    QPainter painter(this);
    // Rect by rect: two highlights far apart must not repaint all between.
    for (const QRect& rect : event->region()) {
        const QRect area = rect & canvas_.rect();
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
