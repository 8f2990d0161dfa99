// The game's own controls for assistive technology: the board as a table of
// 350 cells (made when a screen reader first asks for them, living as long as
// the board) and the fields as the read-only text they are.
#include "ui/Accessibility.h"

#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "ui/TDisplayEdit.h"
#include "ui/zumumain.h"

#include "rules/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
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

// One cell: it has no widget of its own; its board answers for it, as a
// table answers for its cells (Orca reads the board as a table then, and
// says where the cursor is).
class CellInterface : public QAccessibleInterface, public QAccessibleTableCellInterface {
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
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return index_ / zumu::Rows; }
    int rowIndex() const override { return index_ % zumu::Rows; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    int Column() const { return columnIndex(); }
    int Row() const { return rowIndex(); }
    int Index() const { return index_; }
    // What this cell says in place of its name, for one turn (see Announce).
    QString Saying;

private:
    BoardInterface* board_;
    int index_;  // column * Rows + row, as the grids are laid out
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// A notification of the window, shown to tell what an input did while the
// keyboard is not on the board (Start pressed): Orca 43 reads a notification
// that shows. Nothing on screen; it lives as long as the board.
class NoticeInterface : public QAccessibleInterface {
public:
    explicit NoticeInterface(QWidget* window) : window_(window) {}

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Text : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    QString Text;

private:
    QPointer<QWidget> window_;
};
#endif

class BoardInterface : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardInterface(TImage* board) : QAccessibleWidget(board, QAccessible::Table) {}
    ~BoardInterface() override
    {
        for (CellInterface* cell : cells_)
            if (cell) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        if (notice_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(notice_));
#endif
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
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The table: 14 rows of 25 columns, no headers; the selection is what
    // a clear would take.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return zumu::OnBoard(column, row) ? child(column * zumu::Rows + row) : nullptr;
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        if (const zumu::GameState* game = Game())
            for (int c = 0; c < zumu::Columns; ++c)
                for (int r = 0; r < zumu::Rows; ++r)
                    if (game->Marked[c][r] != 0) cells.append(child(c * zumu::Rows + r));
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return zumu::Columns; }
    int rowCount() const override { return zumu::Rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // Says what changed at the cursor once the events of this turn (Qt's
    // own focus event for the board among them) have gone out: a focus
    // event when the cursor moved or came, a name change if its name did,
    // then what the input did (said). An input that ends the game is told
    // at once: the dialog that follows takes the reader's attention.
    void AnnounceLater(bool moved, const QString& said, bool now)
    {
        focusPending_ = focusPending_ || moved;
        if (!said.isEmpty()) said_ = said;
        if (now) {
            // The dialog follows at once, and Orca skips a focus event that
            // a later one (the dialog's) overtook before it got to it: the
            // end is told as an announcement or notification, which it reads.
            said_.clear();
            if (!said.isEmpty()) Tell(said);
            return;
        }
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

    // Tells what an input did while the keyboard is elsewhere in the
    // window: from the control it is on.
    void Tell(const QString& said)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused->window() != Board()->window()) focused = Board()->window();
        if (QAccessibleInterface* where = QAccessible::queryAccessibleInterface(focused))
            Accessibility::Say(where, said);
#else
        if (!notice_) {
            notice_ = new NoticeInterface(Board()->window());
            QAccessible::registerAccessibleInterface(notice_);
        }
        notice_->Text = said;
        QAccessibleEvent event(notice_, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
#endif
    }

private:
    void Announce()
    {
        const bool moved = focusPending_;
        const QString said = said_;
        pending_ = focusPending_ = false;
        said_.clear();
        if (saying_) saying_->Saying.clear();
        saying_ = nullptr;
        auto* cell = static_cast<CellInterface*>(focusChild());
        if (!cell) return;
        const QString name = cell->text(QAccessible::Name);
        const bool renamed = name != announcedName_;
        announcedName_ = name;
        // Orca 43 drops a name change on a table cell, and both it and Orca
        // 48 a focus event for the object they are on; Orca 48 reads a name
        // change, but then the cell twice with an announcement. Both read
        // a cell they have not been on: the cursor's cell is made anew,
        // named for one turn by what the input did (which ends with its
        // name), and focused.
        if (!said.isEmpty()) {
            cell = Renew(cell->Index());
            cell->Saying = said;
            saying_ = cell;
        }
        if (moved || !said.isEmpty()) {
            QAccessibleEvent event(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        } else if (renamed) {
            QAccessibleEvent event(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    // The cell at index as a new object: the old one goes.
    CellInterface* Renew(int index)
    {
        CellInterface*& cell = cells_[static_cast<size_t>(index)];
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
        cell = nullptr;
        return static_cast<CellInterface*>(child(index));
    }

    mutable std::vector<CellInterface*> cells_;
    bool pending_ = false;
    bool focusPending_ = false;
    QString announcedName_;
    QString said_;                     // what the pending turn has to say
    CellInterface* saying_ = nullptr;  // the cell that says it in place of its name
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    NoticeInterface* notice_ = nullptr;
#endif
};

bool CellInterface::isValid() const { return board_->isValid(); }

QWindow* CellInterface::window() const { return board_->window(); }

QAccessibleInterface* CellInterface::parent() const { return board_; }

QAccessibleInterface* CellInterface::table() const { return board_; }

bool CellInterface::isSelected() const
{
    const zumu::GameState* game = board_->Game();
    return game && game->Marked[Column()][Row()] != 0;
}

QString CellInterface::text(QAccessible::Text t) const
{
    const zumu::GameState* game = board_->Game();
    if (t != QAccessible::Name || !game) return {};
    if (!Saying.isEmpty()) return Saying;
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
    // Not selectable: the highlight is the game's, not a selection a player
    // makes (Orca 48 would say "not selected" of every other cell).
    const zumu::GameState* game = board_->Game();
    if (!game) return state;
    state.focused = board_->focusChild() == this;
    state.selected = isSelected();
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

// A field selects its text as the focus comes by Tab, and tells a screen
// reader so before the focus event (Qt sends that after the widget took the
// focus). Orca 43 then moves to an empty field on its caret without a word
// and drops the focus event as one for where it already is: an empty count
// field's name was never said, and a full one's value twice. So, while a
// screen reader listens, a field takes the focus one turn later: the focus
// is told first, the selection after.
class FocusAfterReader : public QObject {
public:
    explicit FocusAfterReader(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* field, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || passing_ || !QAccessible::isActive()) return false;
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() != Qt::TabFocusReason && focus->reason() != Qt::BacktabFocusReason) return false;
        QMetaObject::invokeMethod(
            this,
            [this, field = QPointer<QObject>(field), reason = focus->reason()] {
                // Gone again meanwhile: then it never had it.
                if (!field || !static_cast<QWidget*>(field.data())->hasFocus()) return;
                QFocusEvent later(QEvent::FocusIn, reason);
                passing_ = true;
                QCoreApplication::sendEvent(field, &later);
                passing_ = false;
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    bool passing_ = false;
};

template <class Field>
Field* FocusedAfterReader(Field* field)
{
    field->installEventFilter(new FocusAfterReader(field));
    return field;
}

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TDisplayEdit"))
        return new FieldInterface<TDisplayEdit, DisplayEditAccess>(FocusedAfterReader(static_cast<TDisplayEdit*>(object)));
    if (className == QLatin1String("TEdit"))
        return new FieldInterface<QLineEdit, LineEditAccess>(FocusedAfterReader(static_cast<TEdit*>(object)));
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

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
void Say(QAccessibleInterface* where, const QString& text)
{
    QAccessibleAnnouncementEvent event(where, text);
    QAccessible::updateAccessibility(&event);
}
#endif

void Changed(TImage* board, const zumu::Change& change)
{
    if (!QAccessible::isActive()) return;
    const zumu::GameState* game = GameOf(board);
    if (!game) return;
    const QString said = QString::fromUtf8(zumu::Announcement(*game, change).Utf8);
    auto* iface = dynamic_cast<BoardInterface*>(QAccessible::queryAccessibleInterface(board));
    if (!iface) return;
    if (game->Cursor.Shown) {
        // A new deal leaves the cursor where it was: the same cell, named
        // anew, with what the deal says.
        if (change.Cursor || change.Board || change.Ended || !said.isEmpty())
            iface->AnnounceLater(change.Cursor && !change.Started, said, change.Ended);
    } else if (!said.isEmpty()) {
        iface->Tell(said);
    }
}

}  // namespace Accessibility
