// The tables of cases of the texts both front ends take from the one
// implementation (the page through its module, tests/web/test_web.py): the
// score text and the reading of a record, from the core and from the
// desktop's file.
#include "platform/Strings.h"
#include "record/Record.h"
#include "record/RecordText.h"
#include "record/ScoreText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rows of a tab-separated table, without its comments.
std::vector<QStringList> Table(const char* name)
{
    QFile file(QStringLiteral(ZUMU_TESTS_DIR "/") + QLatin1String(name));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return the rows.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming serves only the blank test: the row is split from the untouched line, so spaces
        // inside a case survive. A comment needs its '#' in the first column.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        rows.push_back(line.split(QLatin1Char('\t')));
    }
    // With no rows the callers' loops would pass without checking anything.
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

}  // namespace

TEST(SharedTexts, ScoreTexts)
{
    for (const QStringList& row : Table("score_texts.tsv")) {
        ASSERT_EQ(row.size(), 3);
        // Any other word in the second column means the fraction is kept: 12345.5 gives "1,2345"
        // when cut and "123,45.5" when not.
        const bool cut = row[1] == QLatin1String("cut");
        EXPECT_EQ(GroupDigits(row[0].toDouble(), cut), row[2]) << row.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(zumu::ScoreText(row[0].toDouble(), cut).View(), row[2].toStdString());
    }
}

TEST(SharedTexts, RecordTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QLatin1String(RecordFileName));
    for (const QStringList& row : Table("record_texts.tsv")) {
        ASSERT_EQ(row.size(), 2);
        // The first column is a JSON string literal, so a case can hold tabs or line ends as
        // escapes without breaking the table. The brackets make it an array, a valid top level for
        // the parser.
        const QJsonArray text = QJsonDocument::fromJson(("[" + row[0] + "]").toUtf8()).array();
        ASSERT_EQ(text.size(), 1) << row[0].toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text[0].toString().toUtf8());
        // Closing flushes the buffered bytes before ReadRecord opens the same path.
        file.close();
        const std::string bytes = text[0].toString().toStdString();
        double core = -1.0;
        const bool number = zumu::ReadRecordText(bytes, core);
        // Built in the form of the table's error rows; it stays empty when the core accepts the
        // text.
        const std::string coreGot =
            number ? std::string() : "error: " + std::string(zumu::NotANumberMessage(zumu::RecordToken(bytes)).View());
        double best = -1.0;
        QString got;
        try {
            ASSERT_TRUE(ReadRecord(path, best));
        } catch (const EConvertError& e) {
            got = QStringLiteral("error: ") + e.Message;
        }
        // The expected text picks the branch. In an error row, a reader that accepts the text
        // leaves its message empty and fails the comparison.
        if (row[1].startsWith(QLatin1String("error: "))) {
            EXPECT_EQ(got, row[1]) << row[0].toStdString();
            EXPECT_EQ(coreGot, row[1].toStdString());
        } else {
            EXPECT_EQ(best, row[1].toDouble()) << row[0].toStdString() << " " << got.toStdString();
            EXPECT_TRUE(number) << row[0].toStdString() << " " << coreGot;
            EXPECT_EQ(core, row[1].toDouble()) << row[0].toStdString();
        }
    }
}
