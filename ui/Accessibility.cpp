// The game's own controls for assistive technology: the board as a table of
// 350 cells (made when a screen reader first asks for them, living as long as
// the board) and the fields as the read-only text they are.
#include "ui/Accessibility.h"

#include "platform/TEdit.h"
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
        if (t == QAccessible::Name) return widget()->accessibleName();  // as the design names it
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

// How a field's text and selection are read and set: the line edits of
// the designs (TEdit) and the size field (TDisplayEdit) alike.
struct LineEditAccess {
    static QString Text(const QLineEdit* field) { return field->text(); }
    static bool ReadOnly(const QLineEdit* field) { return field->isReadOnly(); }
    static int Cursor(const QLineEdit* field) { return field->cursorPosition(); }
    static int Anchor(const QLineEdit* field)
    {
        if (!field->hasSelectedText()) return field->cursorPosition();
        return field->cursorPosition() == field->selectionStart() ? field->selectionEnd() : field->selectionStart();
    }
    static void Select(QLineEdit* field, int anchor, int cursor)
    {
        if (anchor == cursor)
            field->setCursorPosition(cursor);
        else
            field->setSelection(anchor, cursor - anchor);
    }
};

struct DisplayEditAccess {
    static QString Text(const TDisplayEdit* field) { return field->text(); }
    static bool ReadOnly(const TDisplayEdit*) { return true; }
    static int Cursor(const TDisplayEdit* field) { return field->Cursor(); }
    static int Anchor(const TDisplayEdit* field) { return field->Anchor(); }
    static void Select(TDisplayEdit* field, int anchor, int cursor) { field->Select(anchor, cursor); }
};

// A field of one line of text, named in the window's design (or by the
// label whose buddy it is). Qt's own line edit interface would do for the
// line edits, but it gives every character an empty run of attributes, and
// a screen reader that reads a line by its runs then drops its last
// character: a score of 7922 would be read as 792.
template <class Field, class Access>
class FieldInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FieldInterface(Field* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    Field* TheField() const { return static_cast<Field*>(widget()); }
    QString Text() const { return Access::Text(TheField()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? Text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Access::ReadOnly(TheField());
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0) return;
        *start = std::min(Access::Anchor(TheField()), Access::Cursor(TheField()));
        *end = std::max(Access::Anchor(TheField()), Access::Cursor(TheField()));
    }
    int selectionCount() const override { return Access::Anchor(TheField()) != Access::Cursor(TheField()) ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    // Positions from a screen reader are held to the text.
    void setSelection(int, int start, int end) override { Access::Select(TheField(), Held(start), Held(end)); }
    int cursorPosition() const override { return Access::Cursor(TheField()); }
    void setCursorPosition(int position) override { Access::Select(TheField(), Held(position), Held(position)); }
    QString text(int start, int end) const override { return Text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No attributes, in one run over the whole text.
    QString attributes(int offset, int* start, int* end) const override
    {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *start = *end = -1;
        } else {
            *start = 0;
            *end = count;
        }
        return {};
    }

private:
    int Held(int position) const { return std::clamp(position, 0, characterCount()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TDisplayEdit"))
        return new FieldInterface<TDisplayEdit, DisplayEditAccess>(static_cast<TDisplayEdit*>(object));
    if (className == QLatin1String("TEdit")) return new FieldInterface<QLineEdit, LineEditAccess>(static_cast<TEdit*>(object));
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
    // A new deal leaves the cursor where it was: the same cell, named anew
    // (a focus event for a cell that has the focus already is not read).
    if (change.Cursor || change.Board || change.Ended) iface->AnnounceLater(change.Cursor && !change.Started);
}

}  // namespace Accessibility
