// A picture control with a drawable canvas: the board and the tile images.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

// Reads an XPM image (the pictures compiled into the executable are XPM).
QImage ReadXpm(const QString& path);

class TImage : public QWidget {
    Q_OBJECT
public:
    // The row of a 33-pixel cell of the game's board, in bytes: copies of
    // that width get a path of their own.
    static constexpr size_t CellRowBytes = 33 * sizeof(QRgb);

    explicit TImage(QWidget* parent = nullptr);

    // The drawing surface, created white at the control's size the first
    // time it is used. Always QImage::Format_RGB32. Whoever takes it may draw
    // on it, so taking it counts as a change.
    QImage& Canvas();
    // Whether anything was drawn since the control was made (or cleared).
    bool HasCanvas() const { return !canvas_.isNull() || cellsOnly_; }

    // The picture as shown, for reading (null before anything was drawn).
    const QImage& Picture() const;

    // Forgets everything drawn: the control shows nothing again.
    void Clear();

    // Replaces the picture with a named XPM image compiled into the
    // executable.
    void LoadFromResourceName(const QString& name);

    // Paints a rectangle of the canvas in one colour.
    void FillRect(const QRect& rect, QColor colour);

    // Same-size copy of source's picture rectangle src to this picture at
    // dest. Copying what a cell already shows is answered from a memo and
    // sends nothing to the screen; only cells that receive a new picture
    // repaint. As long as nothing but whole cells of one grid was drawn, a
    // copy keeps a shared reference to the source's pixels instead of its
    // own: the board then needs no canvas of its own at all.
    void CopyRect(QPoint dest, const TImage& source, const QRect& src)
    {
        // The hover path copies every cell on every movement and most copies
        // repeat what the cell shows: that answer is kept to a few
        // comparisons, here in the caller.
        if (const CopyMemo* memo = MemoFor(dest, src);
            memo && memo->source == &source && memo->sourceVersion == source.version_ &&
            memo->sourcePos == src.topLeft())
            return;
        CopyRectAnew(dest, source, src);
    }

signals:
    void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct CopyMemo;
    void CopyRectAnew(QPoint dest, const TImage& source, const QRect& src);
    const CopyMemo* MemoFor(QPoint dest, const QRect& src) const;
    void EnsureCanvas();
    void Changed() { version_ = ++versionCounter_; }
    // Copies the pixels and asks for a repaint of the target.
    void CopyPixels(const QRect& target, const QImage& from, const QRect& origin);
    // Sets up the copy grid for cells of the given size.
    void StartGrid(int w, int h, QSize surface);
    // Draws the cells into the picture rect area, white where none was copied.
    void DrawCells(QPainter& painter, const QRect& area) const;

    QImage canvas_;
    // Set while the picture is only whole cells copied on the grid: each
    // memo entry then holds the pixels its cell shows, and canvas_ is null.
    bool cellsOnly_ = false;
    QSize cellsSurface_;  // the size the picture has meanwhile
    mutable QImage shown_;  // Picture() of a picture of cells, made on demand
    mutable quint64 shownVersion_ = 0;

    // A number unique across all pictures, taken anew on every change, so
    // that a copy can tell whether its source is still what it copied.
    static inline quint64 versionCounter_ = 0;
    quint64 version_ = ++versionCounter_;

    // What each cell of a copy grid last received, so that copying the same
    // picture again costs a few comparisons instead of the pixels. It holds
    // while no drawing but CopyRect's own has touched the canvas since.
    struct CopyMemo {
        const TImage* source = nullptr;
        quint64 sourceVersion = 0;
        QPoint sourcePos;
        QImage pixels;  // the source's picture as copied, while cellsOnly_
    };
    std::vector<CopyMemo> memo_;
    int memoWidth_ = 0, memoHeight_ = 0;  // the cell size of the grid
    unsigned memoColumns_ = 0;
    unsigned memoRows_ = 0;
    // 2^32 / cell size, rounded up: a multiply and a shift give the column
    // and row of a position on the grid without dividing.
    quint64 memoPerWidth_ = 0, memoPerHeight_ = 0;
    quint64 memoValidAt_ = 0;
};

// The memo entry of the grid cell at dest, or null when dest is not on the
// grid of src's size or the memo no longer holds.
inline const TImage::CopyMemo* TImage::MemoFor(QPoint dest, const QRect& src) const
{
    if (memoValidAt_ != version_ || src.width() != memoWidth_ || src.height() != memoHeight_) return nullptr;
    // Unsigned: a negative position lands far outside the grid. Exact for
    // every multiple of the cell size; anything else fails the check below.
    const auto x = static_cast<unsigned>(dest.x()), y = static_cast<unsigned>(dest.y());
    const auto col = static_cast<unsigned>((x * memoPerWidth_) >> 32);
    const auto row = static_cast<unsigned>((y * memoPerHeight_) >> 32);
    if (col >= memoColumns_ || row >= memoRows_ || col * static_cast<unsigned>(memoWidth_) != x ||
        row * static_cast<unsigned>(memoHeight_) != y)
        return nullptr;
    return &memo_[size_t{row} * memoColumns_ + col];
}
