// The main window and its handlers: pixel -> cell -> rule -> redraw.
#include "ui/zumumain.h"

#include "platform/Application.h"
#include "platform/Strings.h"
#include "platform/TImage.h"
#include "record/ScoreText.h"
#include "rules/texts.h"
#include "ui/Accessibility.h"
#include "ui/DesignFont.h"
#include "ui_zumumain.h"

#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QWindow>
#include <cstdlib>
#include <ctime>

// The images and designs live in a static library, so their registration
// must be pulled in by hand.
static void InitResources() { Q_INIT_RESOURCE(zumu); }

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Repaints a widget once, when the windowing system next reports its
// window's state.
class RepaintOnStateReport : public QObject {
public:
    explicit RepaintOnStateReport(QWidget* widget) : QObject(widget), widget_(widget) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            widget_->update();
            deleteLater();
        }
        return false;
    }

private:
    QWidget* widget_;
};
#endif

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(new Ui::TForm1)
{
    InitResources();
    // Before any control exists: a control that assistive technology hears
    // of (setupUi names the fields) keeps the interface it was first given.
    Accessibility::Install();
    // uic cannot hold pixel font sizes, so the design's fonts are set here.
    // The form's own comes first: the controls setupUi makes inherit it, and
    // no text is laid out in the toolkit's default font on the way.
    setFont(WindowDesignFont("TForm1"));
    ui->setupUi(this);
    setWindowIcon(QIcon(QPixmap::fromImage(ReadXpm(QStringLiteral(":/icons/MAINICON")))));
    setFixedSize(size());
    // A fixed-size window has nothing to maximize (see changeEvent).
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    SetDesignFonts(this, "TForm1");
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        label->adjustSize();

    ui->Image0->FillRect(QRect(0, 0, CellSize, CellSize), Qt::white);
    ui->Image1->LoadFromResourceName(QStringLiteral("BitmapZ"));
    ui->Image2->LoadFromResourceName(QStringLiteral("BitmapU1"));
    ui->Image3->LoadFromResourceName(QStringLiteral("BitmapM"));
    ui->Image4->LoadFromResourceName(QStringLiteral("BitmapU2"));
    ui->Image11->LoadFromResourceName(QStringLiteral("BitmapsZ"));
    ui->Image12->LoadFromResourceName(QStringLiteral("BitmapsU1"));
    ui->Image13->LoadFromResourceName(QStringLiteral("BitmapsM"));
    ui->Image14->LoadFromResourceName(QStringLiteral("BitmapsU2"));
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    board_ = ui->Image5;
    tiles_ = {{{ui->Image0, ui->Image1, ui->Image2, ui->Image3, ui->Image4},
               {ui->Image0, ui->Image11, ui->Image12, ui->Image13, ui->Image14}}};

    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(ui->Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(ui->Image5, &TImage::MouseMove, this,
            Guarded([this](Qt::KeyboardModifiers s, int x, int y) { Image5MouseMove(s, x, y); }));
    connect(ui->Image5, &TImage::MouseUp, this,
            Guarded([this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                Image5MouseUp(b, s, x, y);
            }));
    connect(ui->Image5, &TImage::KeyDown, this,
            Guarded([this](int key, Qt::KeyboardModifiers s, bool& handled) { Image5KeyDown(key, s, handled); }));
    connect(ui->Image5, &TImage::Enter, this, Guarded([this] { Image5Enter(); }));
    connect(ui->Image5, &TImage::Exit, this, Guarded([this] { Image5Exit(); }));

    CenterOnDesktop(this);
}

TForm1::~TForm1()
{
    // The board loses the focus when the window closes, in QWidget's own
    // destructor, after this window's members are gone: it must not call
    // back into them.
    disconnect(ui->Image5, nullptr, this, nullptr);
    delete ui;
}

// Where the toolkit draws the title bar itself (Wayland, under a compositor
// that leaves decorations to the client) its maximize button shows whatever
// the flags say, and the compositor would move the window into a corner and
// call it maximized. A maximize is undone as it arrives.
void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized)) return;
    setWindowState(windowState() & ~Qt::WindowMaximized);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The compositor moves the window back when a frame answers its normal
    // state. Qt 6.4 on Wayland redraws only the title bar for that answer,
    // into the buffer of the frame before, and drops it while the compositor
    // still holds that buffer: the window would stay in the corner until the
    // next repaint (2 in 20 under mutter). A repaint of the whole window, once
    // the normal state is reported, draws into a free buffer and sends it.
    // Qt 6.8 sends that frame itself (0 in 20 without the repaint).
    if (QWindow* window = windowHandle()) window->installEventFilter(new RepaintOnStateReport(this));
#endif
}

// F2, or Ctrl+N, the usual new-game key: a new game from anywhere in the
// window, as Start. No control takes these keys, so they all come here; a
// key the window does not take goes on as usual.
void TForm1::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_N && modifiers == Qt::ControlModifier)) {
        event->accept();
        Guarded([this] { Button1Click(); })();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::RedrawBoard()
{
    for (int c = 0; c < zumu::Columns; ++c)
        for (int r = 0; r < zumu::Rows; ++r)
            DrawCell(TileImage(Game.Board[c][r], Game.Marked[c][r] != 0), c, r);
    ShowCursor();
}

void TForm1::ShowCounts()
{
    ui->Edit2->setText(IntToStr(Game.KindCount[zumu::KindZ]));
    ui->Edit3->setText(IntToStr(Game.KindCount[zumu::KindU1]));
    ui->Edit4->setText(IntToStr(Game.KindCount[zumu::KindM]));
    ui->Edit5->setText(IntToStr(Game.KindCount[zumu::KindU2]));
}

// The frame shows on a dealt board only: before the first Start the board
// picture shows nothing at all. It is drawn over the tile its cell shows,
// from a framed copy of that tile; a cell the tiles' redraw has just
// painted anew (its tile changed) gets it again.
void TForm1::ShowCursor()
{
    const zumu::CellCursor& cursor = Game.Cursor;
    const QPoint at = cursor.Shown && board_->HasCanvas() ? QPoint(cursor.C, cursor.R) : QPoint(-1, -1);
    if (at == framedAt_ && (at.x() < 0 || shown_[at.x()][at.y()] == framedTile_)) return;
    const QRect cell(0, 0, CellSize, CellSize);
    // The cell the frame leaves needs its tile back, unless the redraw has
    // just painted it anew.
    if (framedAt_.x() >= 0 && framedAt_ != at && shown_[framedAt_.x()][framedAt_.y()] == framedTile_)
        board_->CopyRect(framedAt_ * CellSize, *framedTile_, cell);
    framedAt_ = at;
    framedTile_ = at.x() >= 0 ? shown_[at.x()][at.y()] : nullptr;
    if (framedTile_) board_->CopyRect(at * CellSize, *Framed(framedTile_), cell);
}

// A tile with the cursor's frame just inside its edge: a black line, and a
// white one inside that, so that it shows on every tile and on white.
const TImage* TForm1::Framed(const TImage* tile)
{
    for (size_t lit = 0; lit < tiles_.size(); ++lit) {
        for (size_t k = 0; k < tiles_[lit].size(); ++k) {
            if (tiles_[lit][k] != tile) continue;
            const TImage*& framed = framedTiles_[lit][k];
            if (!framed) {
                auto* image = new TImage(this);
                image->hide();
                image->resize(CellSize, CellSize);
                image->CopyRect(QPoint(0, 0), *tile, QRect(0, 0, CellSize, CellSize));
                for (int ring = 0; ring < 2; ++ring) {
                    const QColor colour = ring == 0 ? Qt::black : Qt::white;
                    const int far = CellSize - 1 - ring, length = CellSize - 2 * ring;
                    image->FillRect(QRect(ring, ring, length, 1), colour);
                    image->FillRect(QRect(ring, far, length, 1), colour);
                    image->FillRect(QRect(ring, ring, 1, length), colour);
                    image->FillRect(QRect(far, ring, 1, length), colour);
                }
                framed = image;
            }
            return framed;
        }
    }
    return tile;
}

void TForm1::Show(const zumu::Change& change)
{
    if (change.Started)
        for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
            label->hide();
    if (change.Size != zumu::SizeText::Unchanged) {
        const QString size = Utf8ToStr(zumu::SizeFieldText(change.Size, Game.LinkCount).View());
        // Most movements stay on the same group: leave the field alone then,
        // or it repaints its text on every pixel the pointer moves.
        if (ui->Edit6->text() != size) ui->Edit6->setText(size);
    }
    if (change.Score) ui->Edit1->setText(GroupDigits(Game.Score, true));
    if (change.Counts) ShowCounts();
    if (change.Board)
        RedrawBoard();
    else if (change.Cursor)
        ShowCursor();
    // What a screen reader is told: the cursor's cell while the board has
    // the keyboard, a new game or a clear from anywhere (a hover has none).
    if (Game.Cursor.Shown || change.Started || change.Cleared != 0) Accessibility::Changed(board_, change);
    // No move left: the board stays frozen until the next Start.
    if (change.Ended) emit GameEnded({Game.Score, ui->Edit1->text(), Game.EndState});
}

void TForm1::Button1Click() { Show(zumu::Start(Game, [] { return std::rand(); })); }

void TForm1::Button2Click() { close(); }

namespace {

// The cell a pixel lies in; a pixel left of or above the board lies in none
// (dragged off the board, a held button reports such positions).
int CellOf(int pixel) { return pixel >= 0 ? pixel / CellSize : -1; }

}  // namespace

void TForm1::Image5MouseMove(Qt::KeyboardModifiers, int X, int Y) { Show(zumu::PointAt(Game, CellOf(X), CellOf(Y))); }

void TForm1::Image5MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) { Show(zumu::Release(Game)); }

void TForm1::Image5KeyDown(int Key, Qt::KeyboardModifiers Shift, bool& Handled)
{
    if (Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    using zumu::CursorMove;
    Handled = true;
    switch (Key) {
    case Qt::Key_Left: Show(zumu::MoveCursor(Game, CursorMove::Left)); break;
    case Qt::Key_Right: Show(zumu::MoveCursor(Game, CursorMove::Right)); break;
    case Qt::Key_Up: Show(zumu::MoveCursor(Game, CursorMove::Up)); break;
    case Qt::Key_Down: Show(zumu::MoveCursor(Game, CursorMove::Down)); break;
    case Qt::Key_Home: Show(zumu::MoveCursor(Game, CursorMove::FirstColumn)); break;
    case Qt::Key_End: Show(zumu::MoveCursor(Game, CursorMove::LastColumn)); break;
    case Qt::Key_PageUp: Show(zumu::MoveCursor(Game, CursorMove::TopRow)); break;
    case Qt::Key_PageDown: Show(zumu::MoveCursor(Game, CursorMove::BottomRow)); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: Show(zumu::SelectAtCursor(Game)); break;
    default: Handled = false;
    }
}

void TForm1::Image5Enter() { Show(zumu::ShowCursor(Game, true)); }

void TForm1::Image5Exit() { Show(zumu::ShowCursor(Game, false)); }
