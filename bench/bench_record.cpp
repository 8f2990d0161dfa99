// Reading the record when the game-over dialog opens: a file of nothing but
// blanks, however large, must not keep the dialog from showing. A run whose
// reads take longer than a frame on average is reported as an error.
#include "record/Record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// One frame at 60 Hz: the dialog shows at once.
constexpr double BudgetMs = 1000.0 / 60.0;

// Size in MiB of written blanks (no holes), then a number after them.
void BM_ReadRecordAfterBlanks(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(RecordFileName));
    {
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the file");
            return;
        }
        const QByteArray blanks(1 << 20, ' ');
        for (int64_t i = 0; i < state.range(0); ++i) file.write(blanks);
        file.write("2048.000000");
        if (!file.flush()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        double best = -1;
        benchmark::DoNotOptimize(ReadRecord(path, best));
        benchmark::DoNotOptimize(best);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double meanMs = took.count() / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (meanMs > BudgetMs) state.SkipWithError("a read takes longer than a frame");
}
BENCHMARK(BM_ReadRecordAfterBlanks)->Arg(1)->Arg(256)->Unit(benchmark::kMicrosecond);

// The record as the game writes it, for comparison.
void BM_ReadRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(RecordFileName));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write("200002078474.000000") < 0 ||
        !file.flush()) {
        state.SkipWithError("cannot make the file");
        return;
    }
    file.close();
    for (auto _ : state) {
        double best = -1;
        benchmark::DoNotOptimize(ReadRecord(path, best));
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMicrosecond);

// A save that stores a beaten record, every step synced to disk.
void BM_WriteRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(RecordFileName));
    double score = 2048;
    for (auto _ : state) {
        if (!WriteRecord(path, score)) {
            state.SkipWithError("the save failed");
            break;
        }
        score += 2;
    }
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
