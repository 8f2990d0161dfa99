// The tables of cases the browser front end is checked against too
// (tests/web/test_web.py): the score text and the reading of a record.
#include "platform/Strings.h"
#include "record/Record.h"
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
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value; a file
    // that won't open leaves no rows and fails again below.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming serves only the blank test, so spaces at the ends of a kept line stay in its
        // fields.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        rows.push_back(line.split(QLatin1Char('\t')));
    }
    // Without this, an empty table would let the callers' loops pass with nothing checked.
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

}  // namespace

TEST(SharedTexts, ScoreTexts)
{
    for (const QStringList& row : Table("score_texts.tsv")) {
        ASSERT_EQ(row.size(), 3);
        // Any second field but "cut" keeps the fraction: 12345.5 gives 1,2345 when cut, otherwise
        // 123,45.5.
        EXPECT_EQ(GroupDigits(row[0].toDouble(), row[1] == QLatin1String("cut")), row[2])
            << row.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(SharedTexts, RecordTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QLatin1String(RecordFileName));
    for (const QStringList& row : Table("record_texts.tsv")) {
        ASSERT_EQ(row.size(), 2);
        // The field is a JSON string, so escapes can put tabs or line ends in a record; the
        // brackets make it a one-element array.
        const QJsonArray text = QJsonDocument::fromJson(("[" + row[0] + "]").toUtf8()).array();
        ASSERT_EQ(text.size(), 1) << row[0].toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text[0].toString().toUtf8());
        // Closing flushes the text before ReadRecord opens the same path.
        file.close();
        // Reset for each row, so an earlier row's value can't pass for this one's.
        double best = -1.0;
        QString got;
        try {
            ASSERT_TRUE(ReadRecord(path, best));
        } catch (const EConvertError& e) {
            got = QStringLiteral("error: ") + e.Message;
        }
        if (row[1].startsWith(QLatin1String("error: ")))
            EXPECT_EQ(got, row[1]) << row[0].toStdString();
        else
            EXPECT_EQ(best, row[1].toDouble()) << row[0].toStdString() << " " << got.toStdString();
    }
}
