// The game-over dialog: headline, this game's score, the best score so far,
// and whether the record will be replaced.
#pragma once

#include "ui/GameResult.h"

#include <QDialog>
#include <QString>

namespace Ui {
class TOverForm;
}

class TOverForm : public QDialog {
    Q_OBJECT
public:
    explicit TOverForm(QWidget* parent = nullptr);
    ~TOverForm() override;

    // Shows the dialog for a game that has ended and waits until it closes.
    int ShowModal(const GameResult& result);

    void FormShow();
    void FormHide();
    void Button1Click();

    // The folder the record is looked for beside; empty (the default) means
    // the running executable's. Tests point it at a scratch folder.
    void SetProgramDirectory(const QString& directory) { programDirectory_ = directory; }
    QString RecordFilePath() const;

    // The best score as last read from the record file.
    double BestScore = 0.0;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CentreHeadline();

    Ui::TOverForm* ui;
    GameResult result_;
    QString programDirectory_;
};
