// The game's own controls for assistive technology: the board as a table of
// 350 cells (made when a screen reader first asks for them, living as long as
// the board) and the group-size field as the read-only text it is.
#include "ui/Accessibility.h"

#include "platform/TImage.h"
#include "ui/TDisplayEdit.h"
#include "ui/zumumain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

constexpr int CellCount = zumu::Columns * zumu::Rows;

const zumu::GameState* GameOf(const QWidget* board)
{
    const auto* form = board ? qobject_cast<const TForm1*>(board->parentWidget()) : nullptr;
    return form ? &form->Game : nullptr;
}

class BoardInterface;

// One cell: it has no widget of its own; its board answers for it.
class CellInterface : public QAccessibleInterface {
public:
    CellInterface(BoardInterface* board, int index) : board_(board), index_(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;

    int Column() const { return index_ / zumu::Rows; }
    int Row() const { return index_ % zumu::Rows; }

private:
    BoardInterface* board_;
    int index_;  // column * Rows + row, as the grids are laid out
};

class BoardInterface : public QAccessibleWidget {
public:
    explicit BoardInterface(TImage* board) : QAccessibleWidget(board, QAccessible::Table) {}
    ~BoardInterface() override
    {
        for (CellInterface* cell : cells_)
            if (cell) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
    }

    TImage* Board() const { return static_cast<TImage*>(widget()); }
    const zumu::GameState* Game() const { return GameOf(Board()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return QStringLiteral("盤面");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return CellCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= CellCount) return nullptr;
        if (cells_.empty()) cells_.assign(CellCount, nullptr);
        CellInterface*& cell = cells_[static_cast<size_t>(index)];
        if (!cell) {
            cell = new CellInterface(const_cast<BoardInterface*>(this), index);
            QAccessible::registerAccessibleInterface(cell);
        }
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i] == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        const zumu::GameState* game = Game();
        if (!game || !game->Cursor.Shown || !Board()->hasFocus()) return nullptr;
        return child(game->Cursor.C * zumu::Rows + game->Cursor.R);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = Board()->mapFromGlobal(QPoint(x, y));
        if (p.x() < 0 || p.y() < 0) return nullptr;
        const int c = p.x() / CellSize, r = p.y() / CellSize;
        return zumu::OnBoard(c, r) ? child(c * zumu::Rows + r) : nullptr;
    }

    // Says what changed at the cursor once the events of this turn (Qt's
    // own focus event for the board among them) have gone out: a focus
    // event when the cursor moved or came, else a name change if its name did.
    void AnnounceLater(bool moved)
    {
        focusPending_ = focusPending_ || moved;
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            Board(),
            [board = QPointer<TImage>(Board())] {
                if (!board) return;
                if (auto* self = dynamic_cast<BoardInterface*>(QAccessible::queryAccessibleInterface(board)))
                    self->Announce();
            },
            Qt::QueuedConnection);
    }

private:
    void Announce()
    {
        const bool moved = focusPending_;
        pending_ = focusPending_ = false;
        QAccessibleInterface* cell = focusChild();
        if (!cell) return;
        const QString name = cell->text(QAccessible::Name);
        if (moved || name != announcedName_) {
            QAccessibleEvent event(cell, moved ? QAccessible::Focus : QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        announcedName_ = name;
    }

    mutable std::vector<CellInterface*> cells_;
    bool pending_ = false;
    bool focusPending_ = false;
    QString announcedName_;
};

bool CellInterface::isValid() const { return board_->isValid(); }

QWindow* CellInterface::window() const { return board_->window(); }

QAccessibleInterface* CellInterface::parent() const { return board_; }

QString CellInterface::text(QAccessible::Text t) const
{
    const zumu::GameState* game = board_->Game();
    if (t != QAccessible::Name || !game) return {};
    return QString::fromUtf8(zumu::CellName(*game, Column(), Row()).Utf8);
}

QRect CellInterface::rect() const
{
    const QPoint origin = board_->Board()->mapToGlobal(QPoint(CellSize * Column(), CellSize * Row()));
    return {origin, QSize(CellSize, CellSize)};
}

QAccessible::State CellInterface::state() const
{
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    const zumu::GameState* game = board_->Game();
    if (!game) return state;
    state.focused = board_->focusChild() == this;
    state.selected = game->Marked[Column()][Row()] != 0;
    return state;
}

// The size field: read-only text, named in the window's design.
class SizeFieldInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SizeFieldInterface(TDisplayEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    TDisplayEdit* Field() const { return static_cast<TDisplayEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? Field()->text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !Field()->hasSelectedText()) return;
        *start = std::min(Field()->Anchor(), Field()->Cursor());
        *end = std::max(Field()->Anchor(), Field()->Cursor());
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { Field()->Select(start, end); }
    void removeSelection(int) override { Field()->Select(Field()->Cursor(), Field()->Cursor()); }
    void setSelection(int, int start, int end) override { Field()->Select(start, end); }
    int cursorPosition() const override { return Field()->Cursor(); }
    void setCursorPosition(int position) override { Field()->Select(position, position); }
    QString text(int start, int end) const override { return Field()->text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Field()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TDisplayEdit")) return new SizeFieldInterface(static_cast<TDisplayEdit*>(object));
    if (className != QLatin1String("TImage")) return nullptr;
    auto* board = static_cast<TImage*>(object);
    if (!board->isWidgetType() || board->objectName() != QLatin1String("Image5") || !GameOf(board))
        return nullptr;
    return new BoardInterface(board);
}

}  // namespace

namespace Accessibility {

void Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void Changed(TImage* board, const zumu::Change& change)
{
    if (!QAccessible::isActive()) return;
    auto* iface = dynamic_cast<BoardInterface*>(QAccessible::queryAccessibleInterface(board));
    if (!iface) return;
    if (change.Cursor || change.Board || change.Ended) iface->AnnounceLater(change.Cursor);
}

}  // namespace Accessibility
