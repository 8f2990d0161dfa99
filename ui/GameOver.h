// The game-over dialog and the best-score record file beside the executable.
#pragma once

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

    // Shows the dialog and waits until it is closed.
    int ShowModal();

    void FormShow();
    void FormHide();
    void Button1Click();

    // Where the record file lives; empty (the default) means beside the
    // executable. Tests point it at a scratch directory.
    void SetRecordDirectory(const QString& directory) { recordDirectory_ = directory; }
    QString RecordFilePath() const;

    Ui::TOverForm* ui;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString recordDirectory_;
};

extern TOverForm* OverForm;

// The best score as last read from the record file.
extern double BestScore;

inline constexpr char RecordFileName[] = "ZumuGameSeiseki.txt";

// Reads the first blank-separated token of the record file (at most 51
// characters) into best. Returns false, with best 0, when the file cannot be
// opened; a file without a token reads as 0. A token that is no number raises
// EConvertError and leaves best alone.
bool ReadRecord(const QString& path, double& best);

// Replaces the record with score in "%f" form (six decimals, "." point, no
// line end). The old file stays whole unless the new one is complete.
bool WriteRecord(const QString& path, double score);
