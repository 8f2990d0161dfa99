// The display-only edit control.
#include "platform/TDisplayEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>

namespace {

// A line edit keeps its text 2 pixels in from the inside of its frame.
constexpr int TextInset = 2;

// How many texts keep their picture: the sizes of a few groups and "ZUMU!".
constexpr size_t PicturesKept = 8;

// The solid colour the toolkit paints beneath a widget that does not paint
// all its own pixels; nothing when that ground is not a single colour.
std::optional<QColor> GroundBeneath(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow() || w->autoFillBackground()) {
            const QBrush brush = w->palette().brush(w->backgroundRole());
            if (brush.style() != Qt::SolidPattern || !brush.isOpaque()) return std::nullopt;
            return brush.color();
        }
        if (w->testAttribute(Qt::WA_OpaquePaintEvent) || w->testAttribute(Qt::WA_StyledBackground))
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

TDisplayEdit::TDisplayEdit(QWidget* parent) : QWidget(parent)
{
    // As a line edit: reached by Tab and by a click, an I-beam over it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
}

void TDisplayEdit::setText(const QString& text)
{
    if (text == text_ && !selected_ && !atEnd_) return;
    text_ = text;
    selected_ = false;
    atEnd_ = false;
    // Only the inside changes: the frame stays as drawn.
    update(TextArea(Option()));
}

QStyleOptionFrame TDisplayEdit::Option() const
{
    // As QLineEdit::initStyleOption fills it for a read-only edit.
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = contentsRect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

QRect TDisplayEdit::TextArea(const QStyleOptionFrame& option) const
{
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

void TDisplayEdit::Draw(QPainter& painter, const QStyleOptionFrame& option) const
{
    // The steps of QLineEdit::paintEvent for a left-aligned read-only edit
    // without margins: panel, text clipped to the inside, the selection.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect inside = TextArea(option);
    painter.setClipRect(inside);

    // Laid out as the line edit lays out its text: one line, trailing
    // spaces kept, control characters shown as spaces.
    QString shown = text_;
    for (QChar& ch : shown)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    QTextLayout layout(shown, font());
    QTextOption textOption = layout.textOption();
    textOption.setTextDirection(layoutDirection());
    textOption.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(textOption);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    const QFontMetrics metrics = fontMetrics();
    const int top = inside.y() + (inside.height() - metrics.height() + 1) / 2;
    const QRect lineRect(inside.x() + TextInset, top, inside.width() - 2 * TextInset, metrics.height());
    // The line edit scrolls its text to keep the cursor in view: at the
    // start normally, after the end once it was all selected.
    int scroll = 0;
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (atEnd_ && widthUsed > lineRect.width())
        scroll = std::max(0, qRound(line.cursorToX(int(shown.size()))) - lineRect.width() + 1);
    const QPoint topLeft = lineRect.topLeft() - QPoint(scroll, qRound(line.ascent()) - metrics.ascent());

    const QPalette palette = this->palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        QTextLayout::FormatRange all;
        all.start = 0;
        all.length = int(shown.size());
        all.format.setBackground(palette.brush(QPalette::Highlight));
        all.format.setForeground(palette.brush(QPalette::HighlightedText));
        selections.append(all);
    }
    layout.draw(&painter, topLeft, selections, inside);
}

void TDisplayEdit::SettleGround()
{
    const std::optional<QColor> ground = GroundBeneath(this);
    ground_ = ground ? std::optional<QRgb>(ground->rgba()) : std::nullopt;
    setAttribute(Qt::WA_OpaquePaintEvent, ground_.has_value());
}

const QImage* TDisplayEdit::PictureFor(const QStyleOptionFrame& option)
{
    if (!ground_) return nullptr;
    const qreal ratio = devicePixelRatio();
    const Look look{size(), int(option.state), option.palette, font(), ratio, *ground_, layoutDirection()};
    if (!(look == look_)) {
        pictures_.clear();
        look_ = look;
    }
    const bool selected = hasSelectedText();
    auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
        return p.text == text_ && p.selected == selected && p.atEnd == atEnd_;
    });
    if (found == pictures_.end()) {
        QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(*ground_);
        QPainter painter(&image);
        Draw(painter, option);
        painter.end();
        if (pictures_.size() >= PicturesKept)
            pictures_.erase(std::min_element(pictures_.begin(), pictures_.end(),
                                             [](const Picture& a, const Picture& b) { return a.used < b.used; }));
        pictures_.push_back({text_, selected, atEnd_, image, 0});
        found = pictures_.end() - 1;
    }
    found->used = ++uses_;
    return &found->image;
}

void TDisplayEdit::paintEvent(QPaintEvent*)
{
    const QStyleOptionFrame option = Option();
    QPainter painter(this);
    if (const QImage* picture = PictureFor(option))
        painter.drawImage(QPoint(0, 0), *picture);  // the toolkit clips it to what needs repainting
    else
        Draw(painter, option);
}

void TDisplayEdit::SetSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    if (selected) atEnd_ = true;
    update(TextArea(Option()));
}

void TDisplayEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        SetSelected(true);
    QWidget::focusInEvent(event);
}

void TDisplayEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) SetSelected(false);
    QWidget::focusOutEvent(event);
}

void TDisplayEdit::mousePressEvent(QMouseEvent* event)
{
    // A click puts the (hidden) cursor into the text: the selection goes.
    if (event->button() != Qt::RightButton && !(event->modifiers() & Qt::ShiftModifier)) SetSelected(false);
    QWidget::mousePressEvent(event);
}

void TDisplayEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll) {
        SetSelected(true);
    } else if (event == QKeySequence::Copy) {
        if (hasSelectedText()) QGuiApplication::clipboard()->setText(text_);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TDisplayEdit::changeEvent(QEvent* event)
{
    // Anything that changes the look makes the pictures stale; the look
    // check catches it at the next paint, this only asks for that paint.
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange: SettleGround(); update(); break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange: update(); break;
    default: break;
    }
    QWidget::changeEvent(event);
}

void TDisplayEdit::showEvent(QShowEvent* event)
{
    SettleGround();
    QWidget::showEvent(event);
}
