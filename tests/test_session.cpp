// A session that ends while the game waits in a modal dialog: SIGTERM or
// SIGHUP answers the open dialogs as OK would, then the message loop ends and
// the windows are destroyed. Each case runs a whole application in a child
// process, raises the signal there for real, and reads back what it did.
#include "child.h"
#include "platform/Application.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The child's account of what happened, a line at a time.
int journal = -1;

void Note(const std::string& line) { child::Report(journal, line + '\n'); }

// A dialog like the game-over one: what OK means happens when it hides, and
// the hide may show a message box, as a failed save does.
class StoringDialog : public QDialog {
public:
    explicit StoringDialog(bool warns) : warns_(warns) {}

protected:
    void hideEvent(QHideEvent* event) override
    {
        QDialog::hideEvent(event);
        Note(result() == QDialog::Accepted ? "hidden as by OK" : "hidden otherwise");
        if (!warns_) return;
        Note("warning shown");
        Application->MessageBox(QStringLiteral("not saved"), QStringLiteral("check"), MB_OK | MB_ICONWARNING);
        Note("warning answered");
    }

private:
    bool warns_;
};

struct SessionRow {
    const char* name;
    int signal;
    bool dialog;  // the game waits in a modal dialog
    bool warns;   // which shows a message box as it hides
    const char* account;
};

void PrintTo(const SessionRow& row, std::ostream* os) { *os << row.name; }

// Runs the game's loop in a child, with a dialog shown modally from a handler
// as at a game's end, and the signal raised once the dialog is up.
std::string PlayAndEndSession(const SessionRow& row)
{
    return child::Account([&](int fd) {
        journal = fd;
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "zumu";
        char* argv[] = {name, nullptr};
        {
            TApplication app(argc, argv);
            QWidget* window = nullptr;
            app.CreateForm(window);
            const auto dialog = std::make_unique<StoringDialog>(row.warns);
            QTimer::singleShot(0, window, [&] {
                const auto endSession = [&] {
                    Note("signal");
                    ::raise(row.signal);
                };
                if (!row.dialog) return endSession();
                QTimer::singleShot(0, dialog.get(), endSession);  // runs once the dialog waits
                const int answer = dialog->exec();
                Note("dialog answered " + std::to_string(answer));
            });
            Note("loop ended with " + std::to_string(app.Run()));
        }
        Note("windows destroyed");
    });
}

class SessionEnd : public testing::TestWithParam<SessionRow> {};

TEST_P(SessionEnd, AnswersTheDialogsAsOKAndEndsTheLoop) { EXPECT_EQ(PlayAndEndSession(GetParam()), GetParam().account); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEnd,
    testing::Values(
        SessionRow{"TermWithTheDialogOpen", SIGTERM, true, false,
                   "signal\nhidden as by OK\ndialog answered 1\nloop ended with 0\nwindows destroyed\n"},
        SessionRow{"HangUpWithTheDialogOpen", SIGHUP, true, false,
                   "signal\nhidden as by OK\ndialog answered 1\nloop ended with 0\nwindows destroyed\n"},
        SessionRow{"WarningShownAsTheDialogCloses", SIGTERM, true, true,
                   "signal\nhidden as by OK\nwarning shown\nwarning answered\ndialog answered 1\n"
                   "loop ended with 0\nwindows destroyed\n"},
        SessionRow{"NoDialog", SIGTERM, false, false, "signal\nloop ended with 0\nwindows destroyed\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
