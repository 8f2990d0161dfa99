// The group-size field.
#include "ui/TDisplayEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>

namespace {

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

// A context menu entry as the line edit's own: its words, its shortcut, its icon.
QAction* AddEntry(QMenu* menu, const char* words, QKeySequence::StandardKey key, const char* icon)
{
    QString text = QCoreApplication::translate("QLineEdit", words);
    if (!QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        text += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(text);
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon));
    if (!themed.isNull()) action->setIcon(themed);
    return action;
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
    if (text == text_ && anchor_ == 0 && cursor_ == 0) return;
    if (QAccessible::isActive() && text != text_) {
        QAccessibleTextUpdateEvent event(this, 0, text_, text);
        text_ = text;
        QAccessible::updateAccessibility(&event);
    }
    text_ = text;
    anchor_ = cursor_ = scroll_ = 0;
    UpdateInside();
}

QString TDisplayEdit::selectedText() const
{
    return text_.mid(std::min(anchor_, cursor_), std::abs(cursor_ - anchor_));
}

void TDisplayEdit::selectAll() { Select(0, int(text_.size())); }

void TDisplayEdit::Select(int anchor, int cursor)
{
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    UpdateInside();
}

// Only the inside of the frame changes with the text: the frame stays as drawn.
void TDisplayEdit::UpdateInside()
{
    update(Inside(Option()));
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

QRect TDisplayEdit::Inside(const QStyleOptionFrame& option) const
{
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

TextFit TDisplayEdit::Fit(const QRect& inside) const
{
    return FitText(font(), text_, inside.width(), devicePixelRatio());
}

QRect TDisplayEdit::LineRect(const QRect& inside, const TextFit& fit)
{
    const QRect area = inside.marginsRemoved(fit.Margins(inside.width()));
    const int height = QFontMetrics(fit.font).height();
    return {area.x() + TextInset, area.y() + (area.height() - height + 1) / 2, area.width() - 2 * TextInset, height};
}

// Where the line edit puts its line: in its line rectangle, scrolled to keep
// the cursor in view (a text that fits never scrolls).
QPoint TDisplayEdit::LineOrigin(const QTextLayout& layout, const QRect& inside, const TextFit& fit)
{
    const QRect lineRect = LineRect(inside, fit);
    const QTextLine line = layout.lineAt(0);
    const int cix = qRound(line.cursorToX(cursor_));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed <= lineRect.width())
        scroll_ = 0;
    else if (cix - scroll_ >= lineRect.width())
        scroll_ = cix - lineRect.width() + 1;
    else if (cix - scroll_ < 0 && scroll_ < widthUsed)
        scroll_ = cix;
    else if (widthUsed - scroll_ < lineRect.width())
        scroll_ = widthUsed - lineRect.width() + 1;
    else
        scroll_ = std::max(0, scroll_);
    return lineRect.topLeft() - QPoint(scroll_, qRound(line.ascent()) - QFontMetrics(fit.font).ascent());
}

int TDisplayEdit::PositionAt(QPoint point)
{
    const QRect inside = Inside(Option());
    const TextFit fit = Fit(inside);
    QTextLayout layout;
    LayOutLine(layout, text_, fit.font, layoutDirection());
    const int x = point.x() - LineRect(inside, fit).x() + scroll_;
    return layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

void TDisplayEdit::Draw(QPainter& painter, const QStyleOptionFrame& option)
{
    // The steps of QLineEdit::paintEvent for a left-aligned read-only edit:
    // panel, text clipped to the inside, the selection. The clip is the
    // inside itself, however the text is placed: only the inside is
    // repainted for a new text, so nothing may be drawn beyond it.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect inside = Inside(option);
    const TextFit fit = Fit(inside);
    painter.setClipRect(inside);
    QTextLayout layout;
    LayOutLine(layout, text_, fit.font, layoutDirection());
    const QPoint origin = LineOrigin(layout, inside, fit);

    const QPalette palette = this->palette();
    painter.setPen(palette.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        QTextLayout::FormatRange range;
        range.start = std::min(anchor_, cursor_);
        range.length = std::abs(cursor_ - anchor_);
        range.format.setBackground(palette.brush(QPalette::Highlight));
        range.format.setForeground(palette.brush(QPalette::HighlightedText));
        selections.append(range);
    }
    layout.draw(&painter, origin, selections, inside);
}

void TDisplayEdit::SettleGround()
{
    const std::optional<QColor> ground = GroundBeneath(this);
    ground_ = ground ? std::optional<QRgb>(ground->rgba()) : std::nullopt;
    setAttribute(Qt::WA_OpaquePaintEvent, ground_.has_value());
}

const QImage* TDisplayEdit::PictureFor(const QStyleOptionFrame& option)
{
    // Kept only for texts as the game sets them; a player's selection is
    // drawn afresh.
    if (!ground_ || anchor_ != 0 || cursor_ != 0) return nullptr;
    const qreal ratio = devicePixelRatio();
    const Look look{size(), int(option.state), option.palette, font(), ratio, *ground_, layoutDirection()};
    if (!(look == look_)) {
        pictures_.clear();
        look_ = look;
    }
    auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const auto& p) { return p.first == text_; });
    if (found == pictures_.end()) {
        QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(*ground_);
        QPainter painter(&image);
        Draw(painter, option);
        painter.end();
        if (pictures_.size() >= PicturesKept) pictures_.pop_back();
        pictures_.emplace_back(text_, image);
        found = pictures_.end() - 1;
    }
    std::rotate(pictures_.begin(), found, found + 1);
    scroll_ = 0;  // where the line edit scrolls a text with the cursor at its start
    return &pictures_.front().second;
}

void TDisplayEdit::paintEvent(QPaintEvent*)
{
    const QStyleOptionFrame option = Option();
    QPainter painter(this);
    if (const QImage* picture = PictureFor(option)) {
        painter.drawImage(QPoint(0, 0), *picture);  // the toolkit clips it to what needs repainting
        return;
    }
    if (ground_) painter.fillRect(rect(), QColor::fromRgba(*ground_));  // nothing is painted beneath
    Draw(painter, option);
}

void TDisplayEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText())
        selectAll();
    QWidget::focusInEvent(event);
}

void TDisplayEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Select(cursor_, cursor_);
    QWidget::focusOutEvent(event);
}

// The pointer as over a read-only line edit: a press puts the (hidden)
// cursor, Shift extends, a drag selects, a third click selects all.
void TDisplayEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) return;
    const QPoint at = event->position().toPoint();
    if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        sinceDoubleClick_.invalidate();
        selectAll();
        return;
    }
    const int position = PositionAt(at);
    Select(event->modifiers() & Qt::ShiftModifier ? anchor_ : position, position);
}

void TDisplayEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) Select(anchor_, PositionAt(event->position().toPoint()));
}

void TDisplayEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // What the pointer selected goes to the window system's selection, for
    // a middle click elsewhere.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton && clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TDisplayEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer, without the blanks after it.
    QTextLayout layout;
    LayOutLine(layout, text_, font(), layoutDirection());
    const int at = PositionAt(event->position().toPoint());
    const int start = layout.previousCursorPosition(std::min(at + 1, int(text_.size())), QTextLayout::SkipWords);
    int end = layout.nextCursorPosition(start, QTextLayout::SkipWords);
    while (end > at && end > 0 && text_[end - 1].isSpace()) --end;
    Select(start, end);
    sinceDoubleClick_.start();
    doubleClickAt_ = event->position().toPoint();
}

void TDisplayEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The read-only line edit's menu.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = AddEntry(menu, "&Copy", QKeySequence::Copy, "edit-copy");
    copy->setEnabled(hasSelectedText());
    connect(copy, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(selectedText()); });
    menu->addSeparator();
    QAction* all = AddEntry(menu, "Select All", QKeySequence::SelectAll, "edit-select-all");
    all->setEnabled(!text_.isEmpty() && selectedText() != text_);
    connect(all, &QAction::triggered, this, &TDisplayEdit::selectAll);
    menu->popup(event->globalPos());
}

void TDisplayEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::Copy && hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
    else
        QWidget::keyPressEvent(event);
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
