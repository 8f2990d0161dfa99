// The game-over dialog: headline, this game's score, the best score, and the
// record file that keeps the best score between runs.
#include "ui/GameOver.h"

#include "platform/Application.h"
#include "platform/Strings.h"
#include "ui/DesignFont.h"
#include "ui/zumumain.h"
#include "ui_GameOver.h"
#include "ui_zumumain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QShowEvent>
#include <charconv>
#include <exception>

TOverForm* OverForm = nullptr;
double BestScore = 0.0;

namespace {

constexpr int MaxTokenLength = 51;

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

}  // namespace

bool ReadRecord(const QString& path, double& best)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        best = 0.0;
        return false;
    }
    QByteArray token;
    char ch = 0;
    bool more = file.getChar(&ch);
    while (more && IsBlank(ch)) more = file.getChar(&ch);
    while (more && !IsBlank(ch) && token.size() < MaxTokenLength) {
        token += ch;
        more = file.getChar(&ch);
    }
    file.close();
    // An empty record file holds no best score yet.
    best = token.isEmpty() ? 0.0 : StrToFloat(QString::fromUtf8(token));
    return true;
}

bool WriteRecord(const QString& path, double score)
{
    const QFileInfo info(path);
    // Respect a record the player has made read-only.
    if (info.exists() && (!info.isFile() || !info.isWritable())) return false;
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, score, std::chars_format::fixed, 6);
    if (res.ec != std::errc()) return false;
    const qint64 length = res.ptr - buf;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(buf, length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

TOverForm::TOverForm(QWidget* parent) : QDialog(parent), ui(new Ui::TOverForm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setFont(DesignFont(12));
    ui->Label1->setFont(DesignFont(67));
    QPalette headline = ui->Label1->palette();
    headline.setColor(QPalette::WindowText, QColor(255, 0, 255));
    ui->Label1->setPalette(headline);
    ui->Edit1->setFont(DesignFont(25));
    ui->Edit2->setFont(DesignFont(25));
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4}) label->adjustSize();

    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
}

TOverForm::~TOverForm() { delete ui; }

QString TOverForm::RecordFilePath() const
{
    const QString directory =
        recordDirectory_.isEmpty() ? ExtractFileDir(Application->ExeName()) : recordDirectory_;
    return QDir(directory).filePath(QString::fromLatin1(RecordFileName));
}

int TOverForm::ShowModal()
{
    CenterOnDesktop(this);
    return exec();
}

void TOverForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // restored from the task bar, not shown anew
    try {
        FormShow();
    } catch (...) {
        Application->ShowCurrentException();
    }
}

void TOverForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;  // minimised, not closed
    try {
        FormHide();
    } catch (...) {
        Application->ShowCurrentException();
    }
}

void TOverForm::FormShow()
{
    bool read = false;
    try {
        read = ReadRecord(RecordFilePath(), BestScore);
    } catch (...) {
        // A damaged record: say so once the dialog is up, and go on with the
        // best score as last read.
        QMetaObject::invokeMethod(
            this,
            [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    Application->ShowCurrentException();
                }
            },
            Qt::QueuedConnection);
    }
    if (read) ui->Edit2->setText(GroupDigits(BestScore, false));

    const bool newRecord = Game.Score > BestScore;
    if (Game.EndState == 0) {
        ui->Label1->setText(QStringLiteral("祝！ 完全制覇達成！"));
        ui->Label1->move(18, ui->Label1->y());
    } else if (newRecord) {
        ui->Label1->setText(QStringLiteral("祝！ 記録更新！"));
        ui->Label1->move(100, ui->Label1->y());
    } else {
        ui->Label1->setText(QStringLiteral("ゲームオーバー"));
        ui->Label1->move(96, ui->Label1->y());
    }
    ui->Label1->adjustSize();
    ui->Edit1->setText(Form1 ? Form1->ui->Edit1->text() : GroupDigits(Game.Score, true));
    ui->Label4->setVisible(newRecord);
}

void TOverForm::FormHide()
{
    if (!(Game.Score > BestScore)) return;
    if (!WriteRecord(RecordFilePath(), Game.Score))
        Application->MessageBox(QStringLiteral("ファイルが開けず、記録の更新に失敗しました。"),
                                QStringLiteral("確認"), MB_OK | MB_ICONWARNING);
}

void TOverForm::Button1Click() { done(QDialog::Accepted); }
