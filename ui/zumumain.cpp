// The main window and its handlers: pixel -> cell -> rule -> redraw.
#include "ui/zumumain.h"

#include "platform/Application.h"
#include "platform/Strings.h"
#include "platform/TImage.h"
#include "record/ScoreText.h"
#include "ui/DesignFont.h"
#include "ui_zumumain.h"

#include <QIcon>
#include <QPixmap>
#include <QWindow>
#include <cstdlib>
#include <ctime>

// The images and designs live in a static library, so their registration
// must be pulled in by hand.
static void InitResources() { Q_INIT_RESOURCE(zumu); }

namespace {

// Sets a flag back to 1 however the handler is left.
struct ReadyAgain {
    int& ready;
    ~ReadyAgain() { ready = 1; }
};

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
    // uic cannot hold pixel font sizes, so the design's fonts are set here.
    // The form's own comes first: the controls setupUi makes inherit it, and
    // no text is laid out in the toolkit's default font on the way.
    setFont(DesignFont(12));
    ui->setupUi(this);
    setWindowIcon(QIcon(QPixmap::fromImage(ReadXpm(QStringLiteral(":/icons/MAINICON")))));
    setFixedSize(size());
    // A fixed-size window has nothing to maximize (see changeEvent).
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    ui->Edit1->setFont(DesignFont(25));
    ui->Edit6->setFont(DesignFont(25));
    ui->Label1->setFont(DesignFont(20, true));
    for (QLabel* label : {ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        label->setFont(DesignFont(12, true));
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

    CenterOnDesktop(this);
}

TForm1::~TForm1() { delete ui; }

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

void TForm1::RedrawBoard()
{
    for (int c = 0; c < zumu::Columns; ++c)
        for (int r = 0; r < zumu::Rows; ++r)
            DrawCell(TileImage(Game.Board[c][r], Game.Marked[c][r] != 0), c, r);
}

void TForm1::ShowCounts()
{
    ui->Edit2->setText(IntToStr(Game.KindCount[zumu::KindZ]));
    ui->Edit3->setText(IntToStr(Game.KindCount[zumu::KindU1]));
    ui->Edit4->setText(IntToStr(Game.KindCount[zumu::KindM]));
    ui->Edit5->setText(IntToStr(Game.KindCount[zumu::KindU2]));
}

void TForm1::Button1Click()
{
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        label->hide();
    zumu::FillBoard(Game, [] { return std::rand(); },
                    [this](int c, int r, int k) { DrawCell(TileImage(k, false), c, r); });
    ui->Edit1->setText(QStringLiteral("0"));
    ui->Edit6->setText(QStringLiteral("0"));
    ShowCounts();
    Game.Playing = 1;
    Game.Score = 0.0;
}

void TForm1::Button2Click() { close(); }

void TForm1::Image5MouseMove(Qt::KeyboardModifiers, int X, int Y)
{
    ReadyAgain ready{Game.Ready};
    if (Game.Playing != 1 || Game.Ready != 1) return;
    Game.Ready = 0;

    // A button held down and dragged off the board keeps reporting positions
    // outside it: there is nothing under the pointer then.
    const bool onBoard = X >= 0 && Y >= 0 && X < CellSize * zumu::Columns && Y < CellSize * zumu::Rows;
    zumu::Outcome outcome = zumu::Outcome::Empty;
    if (onBoard)
        outcome = zumu::SelectAt(Game, X / CellSize, Y / CellSize);
    else
        zumu::ClearSelection(Game);

    QString size;
    switch (outcome) {
    case zumu::Outcome::Sequence: size = QStringLiteral("ZUMU!"); break;
    case zumu::Outcome::Group: size = IntToStr(Game.LinkCount + 1); break;
    case zumu::Outcome::Empty: size = QStringLiteral("0"); break;
    }
    // Most movements stay on the same group: leave the field alone then,
    // or it repaints its text on every pixel the pointer moves.
    if (ui->Edit6->text() != size) ui->Edit6->setText(size);
    RedrawBoard();
    if (Game.LinkCount == 0) EndOfGameStep();
}

void TForm1::Image5MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    ReadyAgain ready{Game.Ready};
    Game.Ready = 0;
    if (Game.Playing != 1 || Game.LinkCount < 1) return;
    zumu::ScoreSelection(Game);
    ui->Edit1->setText(GroupDigits(Game.Score, true));
    zumu::RemoveSelection(Game);
    ShowCounts();
    zumu::CloseEmptyColumns(Game);
    RedrawBoard();
}

void TForm1::CheckEnd() { zumu::CheckEnd(Game); }

void TForm1::EndOfGameStep()
{
    CheckEnd();
    if (Game.EndState == 2) return;
    // No move left: the board freezes until the next Start.
    Game.Playing = 0;
    emit GameEnded({Game.Score, ui->Edit1->text(), Game.EndState});
}
