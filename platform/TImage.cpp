// The picture control: a QImage canvas shown 1:1 in logical pixels.
#include "platform/TImage.h"

#include "platform/Strings.h"

#include <QImageReader>
#include <QMouseEvent>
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

void TImage::EnsureCanvas()
{
    if (!canvas_.isNull()) return;
    canvas_ = QImage(cellsOnly_ ? cellsSurface_ : size(), QImage::Format_RGB32);
    canvas_.fill(Qt::white);
    if (cellsOnly_) {
        // The cells become pixels of a canvas: what they show stays, and so
        // does the memo of what each received.
        QPainter painter(&canvas_);
        DrawCells(painter, canvas_.rect());
        painter.end();
        for (CopyMemo& memo : memo_) memo.pixels = QImage();
        cellsOnly_ = false;
        shown_ = QImage();
        return;
    }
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

const QImage& TImage::Picture() const
{
    if (!cellsOnly_) return canvas_;
    if (shown_.isNull() || shownVersion_ != version_) {
        shown_ = QImage(cellsSurface_, QImage::Format_RGB32);
        QPainter painter(&shown_);
        DrawCells(painter, shown_.rect());
        painter.end();
        shownVersion_ = version_;
    }
    return shown_;
}

void TImage::Clear()
{
    canvas_ = QImage();
    shown_ = QImage();
    cellsOnly_ = false;
    memo_.clear();
    Changed();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void TImage::LoadFromResourceName(const QString& name)
{
    QImage image = ReadXpm(QStringLiteral(":/bitmaps/") + name);
    if (image.isNull()) throw Exception(QStringLiteral("Resource %1 not found").arg(name));
    // One conversion here keeps every later copy a plain memcpy.
    canvas_ = image.convertToFormat(QImage::Format_RGB32);
    cellsOnly_ = false;
    shown_ = QImage();
    Changed();
    setAttribute(Qt::WA_OpaquePaintEvent, true);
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

void TImage::StartGrid(int w, int h, QSize surface)
{
    memoWidth_ = w;
    memoHeight_ = h;
    memoColumns_ = static_cast<unsigned>(surface.width() / w);
    memoRows_ = static_cast<unsigned>(surface.height() / h);
    memoPerWidth_ = ((quint64{1} << 32) + static_cast<quint64>(w) - 1) / static_cast<quint64>(w);
    memoPerHeight_ = ((quint64{1} << 32) + static_cast<quint64>(h) - 1) / static_cast<quint64>(h);
    memo_.assign(size_t{memoColumns_} * memoRows_, {});
}

void TImage::CopyRectAnew(QPoint dest, const TImage& source, const QRect& src)
{
    const int w = src.width(), h = src.height();
    const QImage& from = source.Picture();
    const QRect bounds(QPoint(0, 0), !canvas_.isNull() ? canvas_.size() : cellsOnly_ ? cellsSurface_ : size());
    const auto inside = [](const QRect& area, int x, int y, int width, int height) {
        return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= area.width() &&
               y + height <= area.height();
    };
    // The usual case, a whole cell: no clipping needed.
    QRect target(dest, src.size());
    QRect origin = src;
    if (!inside(bounds, dest.x(), dest.y(), w, h) || !inside(from.rect(), src.x(), src.y(), w, h)) {
        // Clip to the source, move the target by as much, then clip to us.
        const QRect clipped = src & from.rect();
        const QPoint shifted = dest + (clipped.topLeft() - src.topLeft());
        target = QRect(shifted, clipped.size()) & bounds;
        origin = QRect(clipped.topLeft() + (target.topLeft() - shifted), target.size());
        if (target.isEmpty()) return;
    }

    const bool onGrid = target.topLeft() == dest && origin == src && dest.x() % w == 0 && dest.y() % h == 0;
    const bool sameGrid = memoWidth_ == w && memoHeight_ == h && memoValidAt_ == version_;
    if (onGrid && canvas_.isNull() && (!cellsOnly_ || sameGrid)) {
        // Nothing but whole cells so far: keep a reference to the source's
        // pixels, which stays as copied if the source changes later.
        if (!cellsOnly_) {
            StartGrid(w, h, bounds.size());
            cellsOnly_ = true;
            cellsSurface_ = bounds.size();
            setAttribute(Qt::WA_OpaquePaintEvent, true);
        }
        memo_[static_cast<size_t>(dest.y() / h) * memoColumns_ + static_cast<size_t>(dest.x() / w)] = {
            &source, source.version_, src.topLeft(), from};
        Changed();
        memoValidAt_ = version_;
        update(target);
        return;
    }

    EnsureCanvas();
    if (!onGrid) {
        CopyPixels(target, from, origin);
        return;
    }
    if (memoValidAt_ != version_ || memoWidth_ != w || memoHeight_ != h) StartGrid(w, h, canvas_.size());
    CopyPixels(target, from, origin);
    memo_[static_cast<size_t>(dest.y() / h) * memoColumns_ + static_cast<size_t>(dest.x() / w)] = {
        &source, source.version_, src.topLeft(), {}};
    memoValidAt_ = version_;
}

void TImage::DrawCells(QPainter& painter, const QRect& area) const
{
    const QRect grid(0, 0, memoWidth_ * static_cast<int>(memoColumns_), memoHeight_ * static_cast<int>(memoRows_));
    // Beyond the last whole cell, and in cells never copied to: white, as a
    // new canvas is.
    if (!grid.contains(area))
        for (const QRect& rect : QRegion(area) - grid) painter.fillRect(rect, Qt::white);
    const QRect cells = area & grid;
    if (cells.isEmpty()) return;
    const int c0 = cells.left() / memoWidth_, c1 = cells.right() / memoWidth_;
    const int r0 = cells.top() / memoHeight_, r1 = cells.bottom() / memoHeight_;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const CopyMemo& memo = memo_[static_cast<size_t>(r) * memoColumns_ + static_cast<size_t>(c)];
            const QPoint at(c * memoWidth_, r * memoHeight_);
            if (memo.pixels.isNull())
                painter.fillRect(QRect(at, QSize(memoWidth_, memoHeight_)), Qt::white);
            else
                painter.drawImage(at, memo.pixels, QRect(memo.sourcePos, QSize(memoWidth_, memoHeight_)));
        }
}

namespace {

// Rows of a width known when compiling become plain vector moves, with no
// loop over pieces.
template <size_t Bytes>
void CopyRows(uchar* d, const uchar* s, size_t toStride, size_t fromStride, int rows)
{
    for (int y = 0; y < rows; ++y, s += fromStride, d += toStride) std::memcpy(d, s, Bytes);
}

void CopyRows(uchar* d, const uchar* s, size_t toStride, size_t fromStride, int rows, size_t rowBytes)
{
    for (int y = 0; y < rows; ++y, s += fromStride, d += toStride) {
        // Fixed-size pieces the compiler turns into plain vector moves: a
        // library memcpy call per short row costs more than the copy.
        size_t i = 0;
        for (; i + 16 <= rowBytes; i += 16) std::memcpy(d + i, s + i, 16);
        for (; i < rowBytes; i += sizeof(QRgb)) std::memcpy(d + i, s + i, sizeof(QRgb));
    }
}

}  // namespace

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
    // Whole board cells, the copy of every hover, get rows of their width.
    if (rowBytes == CellRowBytes)
        CopyRows<CellRowBytes>(d, s, toStride, fromStride, origin.height());
    else
        CopyRows(d, s, toStride, fromStride, origin.height(), rowBytes);
    Changed();
    update(target);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (!HasCanvas()) return;  // never drawn on: show nothing
    QPainter painter(this);
    // Rect by rect: two highlights far apart must not repaint all between.
    // A region of several rects clips the painter to a list of spans, and
    // an image is then copied span by span, several times slower than under
    // a single clip rect; so each rect is copied clipped to itself.
    const QRegion& region = event->region();
    const bool pieces = region.rectCount() > 1;
    const QRect bounds(QPoint(0, 0), cellsOnly_ ? cellsSurface_ : canvas_.size());
    for (const QRect& rect : region) {
        const QRect area = rect & bounds;
        if (area.isEmpty()) continue;
        if (pieces) painter.setClipRect(area);
        if (cellsOnly_)
            DrawCells(painter, area);
        else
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
