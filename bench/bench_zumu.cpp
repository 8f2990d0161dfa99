// Benchmarks of the hover path and the rules, with a plain memcpy of the same
// pixels as the lower bound that the redraw figures are read against.
#include "platform/Application.h"
#include "platform/TImage.h"
#include "rules/board.h"
#include "ui/GameOver.h"
#include "ui/TDisplayEdit.h"
#include "ui/zumumain.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

namespace {

// The main window the benchmarks drive, made in main.
TForm1* Form1 = nullptr;

TImage* Image(const char* name) { return Form1->findChild<TImage*>(QString::fromLatin1(name)); }

// The board as the game has it in play.
void ShowInPlay(const zumu::GameState& board)
{
    Form1->Game = board;
    Form1->Game.Ready = 1;
    Form1->RedrawBoard();
    QCoreApplication::processEvents();
}

// A board dealt from a fixed seed, so every run measures the same position.
zumu::GameState DealtBoard(unsigned seed = 7)
{
    zumu::GameState g;
    std::mt19937 rng(seed);
    zumu::FillBoard(g, [&] { return static_cast<int>(rng() & 0x7fffffff); });
    g.Playing = 1;
    return g;
}

zumu::GameState OneKindBoard()
{
    zumu::GameState g;
    zumu::FillBoard(g, [] { return 0; });
    return g;
}

// Two cells of the dealt board that lie in different groups of two or more,
// so that hovering between them changes the highlight every time.
std::pair<QPoint, QPoint> TwoGroups(const zumu::GameState& board)
{
    zumu::GameState g = board;
    std::vector<QPoint> cells;
    for (int c = 0; c < zumu::Columns && cells.size() < 2; ++c)
        for (int r = 0; r < zumu::Rows && cells.size() < 2; ++r) {
            if (zumu::SelectAt(g, c, r) == zumu::Outcome::Group && g.LinkCount >= 1 &&
                (cells.empty() || g.Marked[cells[0].x()][cells[0].y()] == 0))
                cells.emplace_back(c, r);
        }
    return {cells.at(0), cells.at(1)};
}

void BM_SelectEveryCell(benchmark::State& state)
{
    zumu::GameState g = DealtBoard();
    for (auto _ : state)
        for (int c = 0; c < zumu::Columns; ++c)
            for (int r = 0; r < zumu::Rows; ++r) benchmark::DoNotOptimize(zumu::SelectAt(g, c, r));
    state.SetItemsProcessed(state.iterations() * zumu::Columns * zumu::Rows);
}
BENCHMARK(BM_SelectEveryCell);

void BM_SelectWorstCase(benchmark::State& state)
{
    zumu::GameState g = OneKindBoard();
    for (auto _ : state) benchmark::DoNotOptimize(zumu::SelectAt(g, 12, 7));
}
BENCHMARK(BM_SelectWorstCase);

void BM_ClearOnFullBoard(benchmark::State& state)
{
    const zumu::GameState board = DealtBoard();
    zumu::GameState g = board;
    const QPoint cell = TwoGroups(board).first;
    for (auto _ : state) {
        g = board;
        zumu::SelectAt(g, cell.x(), cell.y());
        zumu::ScoreSelection(g);
        zumu::RemoveSelection(g);
        zumu::CloseEmptyColumns(g);
        benchmark::DoNotOptimize(g.Board);
    }
}
BENCHMARK(BM_ClearOnFullBoard);

// The lower bound for a redraw: the same 350 cells of 33 rows of 33 pixels
// copied with plain memcpy, no checks.
void BM_MemcpyLowerBound(benchmark::State& state)
{
    const QImage& tile = Image("Image1")->Picture();
    QImage target(CellSize * zumu::Columns, CellSize * zumu::Rows, QImage::Format_RGB32);
    const size_t rowBytes = CellSize * sizeof(QRgb);
    uchar* const base = target.bits();
    const size_t stride = static_cast<size_t>(target.bytesPerLine());
    const uchar* const from = tile.constBits();
    const size_t fromStride = static_cast<size_t>(tile.bytesPerLine());
    for (auto _ : state) {
        for (size_t c = 0; c < zumu::Columns; ++c)
            for (size_t r = 0; r < zumu::Rows; ++r)
                for (size_t y = 0; y < CellSize; ++y)
                    std::memcpy(base + (CellSize * r + y) * stride + CellSize * c * sizeof(QRgb),
                                from + y * fromStride, rowBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyLowerBound);

// Full redraws whose highlight moves between two groups each time: the
// cells that keep their look are skipped by the draw-state, as in play.
void BM_FullRedraw(benchmark::State& state)
{
    const zumu::GameState board = DealtBoard();
    const auto [a, b] = TwoGroups(board);
    zumu::GameState first = board, second = board;
    zumu::SelectAt(first, a.x(), a.y());
    zumu::SelectAt(second, b.x(), b.y());
    ShowInPlay(first);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        Form1->Game = flip ? first : second;
        Form1->RedrawBoard();
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_FullRedraw);

// The picture control's copy of every cell of the board, pixels and all:
// the figure to read against the memcpy lower bound.
void BM_CopyEveryCell(benchmark::State& state)
{
    TImage board;
    board.resize(CellSize * zumu::Columns, CellSize * zumu::Rows);
    const TImage* tiles[] = {Image("Image1"), Image("Image12")};
    const QRect cell(0, 0, CellSize, CellSize);
    for (auto _ : state) {
        for (int c = 0; c < zumu::Columns; ++c)
            for (int r = 0; r < zumu::Rows; ++r)
                board.CopyRect(QPoint(c * CellSize, r * CellSize), *tiles[(c + r) & 1], cell);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyEveryCell);

// The whole hover step as the handler runs it, and the board widget's paint
// of what changed.
void BM_HoverStep(benchmark::State& state)
{
    const zumu::GameState board = DealtBoard();
    const auto [a, b] = TwoGroups(board);
    ShowInPlay(board);
    bool flip = false;
    for (auto _ : state) {
        const QPoint p = flip ? a : b;
        flip = !flip;
        Form1->Image5MouseMove(Qt::NoModifier, p.x() * CellSize + 16, p.y() * CellSize + 16);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HoverStep);

// A movement inside the group already highlighted: nothing reaches the screen.
void BM_HoverSameGroup(benchmark::State& state)
{
    const zumu::GameState board = DealtBoard();
    const QPoint a = TwoGroups(board).first;
    ShowInPlay(board);
    for (auto _ : state) {
        Form1->Image5MouseMove(Qt::NoModifier, a.x() * CellSize + 16, a.y() * CellSize + 16);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HoverSameGroup);

// The size field's text changing between two group sizes, and its repaint.
void BM_SizeFieldChange(benchmark::State& state)
{
    auto* field = Form1->findChild<TDisplayEdit*>(QStringLiteral("Edit6"));
    const QString texts[] = {QStringLiteral("5"), QStringLiteral("12")};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        field->setText(texts[flip ? 0 : 1]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SizeFieldChange);

// Start-up pieces, with the font database and the fonts already warm: the
// nine pictures read from their XPM resources, and each window made.
void BM_ReadTiles(benchmark::State& state)
{
    const char* const names[] = {"bitmaps/BitmapZ",  "bitmaps/BitmapU1",  "bitmaps/BitmapM",
                                 "bitmaps/BitmapU2", "bitmaps/BitmapsZ",  "bitmaps/BitmapsU1",
                                 "bitmaps/BitmapsM", "bitmaps/BitmapsU2", "icons/MAINICON"};
    for (auto _ : state)
        for (const char* name : names) benchmark::DoNotOptimize(ReadXpm(QStringLiteral(":/") + QLatin1String(name)));
}
BENCHMARK(BM_ReadTiles);

void BM_MakeMainWindow(benchmark::State& state)
{
    for (auto _ : state) TForm1 form;
}
BENCHMARK(BM_MakeMainWindow);

void BM_MakeDialog(benchmark::State& state)
{
    for (auto _ : state) TOverForm dialog;
}
BENCHMARK(BM_MakeDialog);

void BM_Start(benchmark::State& state)
{
    for (auto _ : state) {
        Form1->Button1Click();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Start);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    app.Initialize();
    TForm1 form;
    Form1 = &form;
    form.show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
