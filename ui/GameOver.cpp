// The game-over dialog: it reads the record when shown and stores a beaten
// one when hidden.
#include "ui/GameOver.h"

#include "platform/Application.h"
#include "platform/Strings.h"
#include "record/Record.h"
#include "record/ScoreText.h"
#include "rules/texts.h"
#include "ui/Accessibility.h"
#include "ui/DesignFont.h"
#include "ui_GameOver.h"

#include <QShowEvent>
#include <exception>
#include <string>

TOverForm::TOverForm(QWidget* parent) : QDialog(parent), ui(new Ui::TOverForm)
{
    // Made at start-up but shown only at a game's end: what can wait for
    // the first showing (laying out the labels' texts) does.
    Accessibility::Install();
    setFont(WindowDesignFont("TOverForm"));
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    SetDesignFonts(this, "TOverForm");
    QPalette headline = ui->Label1->palette();
    headline.setColor(QPalette::WindowText, QColor(255, 0, 255));
    ui->Label1->setPalette(headline);

    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
}

TOverForm::~TOverForm() { delete ui; }

QString TOverForm::RecordFilePath() const
{
    const QString directory =
        programDirectory_.isEmpty() ? ExtractFileDir(Application->ExeName()) : programDirectory_;
    return ::RecordFilePath(directory, DataHome());
}

int TOverForm::ShowModal(const GameResult& result)
{
    result_ = result;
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

    const zumu::GameOverOutcome outcome = zumu::OutcomeOf(result_.Score, result_.EndState, BestScore);
    ui->Label1->setText(Utf8ToStr(outcome.Headline));
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4}) label->adjustSize();
    CentreHeadline();
    ui->Edit1->setText(result_.ScoreText);
    ui->Label4->setVisible(outcome.NewRecord);
    // A screen reader names the dialog by its headline and reads the rest
    // as its description when it opens.
    setAccessibleName(ui->Label1->text());
    const auto summary = zumu::GameOverSummary(
        ui->Label2->text().toStdString(), ui->Edit1->text().toStdString(), ui->Label3->text().toStdString(),
        ui->Edit2->text().toStdString(), outcome.NewRecord ? ui->Label4->text().toStdString() : std::string());
    setAccessibleDescription(Utf8ToStr(summary.View()));
}

// The headline stands centred in the dialog. Its place is worked out from
// the ink of the text as our font draws it: fixed places for each text would
// only suit the widths of the font they were made with.
void TOverForm::CentreHeadline()
{
    const QRect ink = ui->Label1->fontMetrics().boundingRect(ui->Label1->text());
    const int left = (width() - ink.width()) / 2 - ink.left();
    ui->Label1->move(left, ui->Label1->y());
}

void TOverForm::FormHide()
{
    if (!(result_.Score > BestScore)) return;
    if (!WriteRecord(RecordFilePath(), result_.Score))
        Application->MessageBox(Utf8ToStr(zumu::RecordWarning), Utf8ToStr(zumu::RecordWarningCaption),
                                MB_OK | MB_ICONWARNING);
}

void TOverForm::Button1Click() { done(QDialog::Accepted); }
