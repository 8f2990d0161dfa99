// The edit control, and how a text fits a field.
#include "platform/TEdit.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace {

// The columns of pixels a drawing covers, counted from where its line starts.
struct Columns {
    bool any = false;
    int left = 0;
    int right = 0;
};

// What a line of text draws: its ink, and its ink with all of it selected
// (the selection's ground runs the line's whole advance).
struct Drawn {
    Columns ink;
    Columns selected;
    int lineWidth = 0;  // as the line edit counts it
};

// The columns of an image that hold anything but white, in pixels of the
// line, which starts `start` pixels in.
Columns InkedColumns(const QImage& image, int start)
{
    const QRgb white = qRgb(255, 255, 255);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < first; ++x)
            if (row[x] != white) {
                first = x;
                break;
            }
        for (int x = image.width() - 1; x > last; --x)
            if (row[x] != white) {
                last = x;
                break;
            }
    }
    if (last < 0) return {};
    const qreal ratio = image.devicePixelRatio();
    return {true, qFloor(first / ratio) - start, qFloor(last / ratio) - start};
}

// Draws the text as a field draws it, at the screen's pixel ratio, and
// finds where it puts ink: the same glyphs, hinted and smoothed the same.
Drawn Measure(const QFont& font, const QString& text, qreal ratio)
{
    QTextLayout layout;
    LayOutLine(layout, text, font, Qt::LeftToRight);
    const QTextLine line = layout.lineAt(0);
    // Room on every side for ink that reaches beyond the advance.
    const int pad = qCeil(line.height());
    const QSizeF size(qCeil(line.naturalTextWidth()) + 2 * pad, qCeil(line.height()) + 2 * pad);
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);

    Drawn drawn;
    drawn.lineWidth = qRound(line.naturalTextWidth()) + 1;
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(pad, pad));
    painter.end();
    drawn.ink = InkedColumns(image, pad);

    QTextLayout::FormatRange all;
    all.start = 0;
    all.length = int(text.size());
    all.format.setBackground(Qt::black);
    all.format.setForeground(Qt::black);
    painter.begin(&image);
    layout.draw(&painter, QPointF(pad, pad), {all});
    painter.end();
    drawn.selected = InkedColumns(image, pad);
    return drawn;
}

struct Place {
    int offset = 0;
    bool clear = false;  // a clear pixel between the ink and the frame on both sides
};

// Where the line may start, from the inside's left edge, for all it draws
// to stay inside: the inset first, then towards the edge. A place with a
// clear pixel between the ink and the frame on both sides comes first.
std::optional<Place> PlaceIn(const Drawn& drawn, int insideWidth)
{
    if (!drawn.selected.any) return Place{TextInset, true};
    std::optional<Place> fits;
    for (int offset = TextInset; offset >= 0; --offset) {
        if (drawn.selected.left + offset < 0 || drawn.selected.right + offset > insideWidth - 1) continue;
        const bool clear =
            !drawn.ink.any || (drawn.ink.left + offset >= 1 && drawn.ink.right + offset <= insideWidth - 2);
        if (clear) return Place{offset, true};
        if (!fits) fits = Place{offset, false};
    }
    return fits;
}

}  // namespace

void LayOutLine(QTextLayout& layout, const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QString shown = text;
    for (QChar& ch : shown)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option = layout.textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

TextFit FitText(const QFont& font, const QString& text, int insideWidth, qreal pixelRatio)
{
    const auto condensed = [&](int stretch) {
        QFont narrower = font;
        narrower.setStretch(stretch);
        return narrower;
    };
    const Drawn drawn = Measure(font, text, pixelRatio);
    const std::optional<Place> place = PlaceIn(drawn, insideWidth);
    if (place && place->clear) return {font, place->offset, drawn.lineWidth};
    if (place) {
        // The ink leaves room for a clear pixel on each side, but the
        // advance after it (a selection's ground) keeps the line from moving
        // off the frame: a slightly narrower line may give it that pixel.
        if (drawn.ink.right - drawn.ink.left + 1 <= insideWidth - 2) {
            for (int stretch = 99; stretch >= ClearingStretch; --stretch) {
                const Drawn narrower = Measure(condensed(stretch), text, pixelRatio);
                const std::optional<Place> clear = PlaceIn(narrower, insideWidth);
                if (clear && clear->clear) return {condensed(stretch), clear->offset, narrower.lineWidth};
            }
        }
        return {font, place->offset, drawn.lineWidth};
    }
    // Too wide: start a little wider than the share of the width that fits,
    // then narrower a percent at a time. The widest stretch that fits wins.
    for (int stretch = std::min(99, qCeil(100.0 * (insideWidth + 2) / drawn.lineWidth)); stretch >= MinStretch;
         --stretch) {
        const Drawn narrower = Measure(condensed(stretch), text, pixelRatio);
        if (const std::optional<Place> fits = PlaceIn(narrower, insideWidth))
            return {condensed(stretch), fits->offset, narrower.lineWidth};
    }
    return {font, TextInset, 0};
}

QMargins TextFit::Margins(int insideWidth) const
{
    // A negative margin moves the line edit's line out over its inset. Its
    // line runs the inset short of the right too: a line longer than that
    // would scroll to keep a cursor at its end in view, so it is given all
    // the room it takes.
    const int left = offset - TextInset;
    const int right = lineWidth ? std::min(0, insideWidth - left - 2 * TextInset - lineWidth) : 0;
    return {left, 0, right, 0};
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::setText(const QString& text)
{
    QLineEdit::setText(text);
    // The line edit puts the cursor after the text, even a text it had
    // already, and scrolls to keep the cursor in view: a text wider than the
    // field would lose its start, and where it shows depends on the texts
    // before. From the start, it is cut at the end and always in one place.
    setCursorPosition(0);
    Fit();
}

void TEdit::Fit()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int inside = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width();
    const TextFit fit = FitText(plainFont_.value_or(font()), text(), inside, devicePixelRatio());
    if (fit.font != font()) {
        if (!plainFont_) plainFont_ = font();
        condensing_ = true;
        setFont(fit.font);
        condensing_ = false;
        if (fit.font == *plainFont_) plainFont_.reset();
    }
    const QMargins margins = fit.Margins(inside);
    if (textMargins() != margins) setTextMargins(margins);
}

void TEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A font or style set from outside: the field's own font from now on.
    if ((event->type() == QEvent::FontChange && !condensing_) || event->type() == QEvent::StyleChange) {
        if (event->type() == QEvent::FontChange) plainFont_.reset();
        Fit();
    }
}
