// The application object over QApplication.
#include "platform/Application.h"

#include "platform/Strings.h"

#include <QAccessible>
#include <QDialog>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

TApplication* Application = nullptr;

namespace {

int argcForQt = 1;

// The signal handler only wakes the message loop through this pipe; all else
// happens there.
int sessionEndPipe[2] = {-1, -1};

extern "C" void OnSessionEnd(int)
{
    const int saved = errno;
    const char wake = 0;
    // A full pipe has woken the loop already.
    [[maybe_unused]] const ssize_t written = ::write(sessionEndPipe[1], &wake, 1);
    errno = saved;
}

void HandleSessionEnd(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a save being written goes on undisturbed
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

// Settings that must be made before the application object exists; returns
// the argument count Qt is to see.
int& BeforeQt()
{
    // The board is pixel art: at 150 % it would be drawn with uneven pixel
    // rows, so the scale of the screen is rounded to a whole number.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    return argcForQt;
}

// Has a screen reader read a message box's text once the box has the focus.
// Orca 48 reads only an alert's title when it opens: it takes a label of one
// Japanese sentence, a single word to it, for no message. Where the toolkit
// can announce (Qt 6.8), the text is announced after the focus events have
// gone out; before that the screen readers read the label (Orca 43 does).
void SayWhenShown([[maybe_unused]] QMessageBox& box)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    class Announcer : public QObject {
    public:
        explicit Announcer(QMessageBox* box) : QObject(box), box_(box) {}

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::WindowActivate && QAccessible::isActive() && !said_) {
                said_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        QAccessibleAnnouncementEvent announcement(box_, box_->text());
                        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
                        QAccessible::updateAccessibility(&announcement);
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        QMessageBox* box_;
        bool said_ = false;
    };
    box.installEventFilter(new Announcer(&box));
#endif
}

}  // namespace

TApplication::TApplication(int& /*argc*/, char** argv) : QApplication(BeforeQt(), argv)
{
    Application = this;
    if (::pipe2(sessionEndPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        sessionEnd_ = new QSocketNotifier(sessionEndPipe[0], QSocketNotifier::Read, this);
        connect(sessionEnd_, &QSocketNotifier::activated, this, [this] { EndSession(); });
        HandleSessionEnd(OnSessionEnd);
    }
}

TApplication::~TApplication()
{
    DestroyForms();
    if (sessionEnd_) {
        HandleSessionEnd(SIG_DFL);
        delete sessionEnd_;
        ::close(sessionEndPipe[0]);
        ::close(sessionEndPipe[1]);
        sessionEndPipe[0] = sessionEndPipe[1] = -1;
    }
    if (Application == this) Application = nullptr;
}

void TApplication::DestroyForms()
{
    // Windows go in reverse order of creation, dialogs before the main window.
    while (!forms_.empty()) forms_.pop_back();
}

void TApplication::Finish(int code)
{
    DestroyForms();
    if (!platformName().startsWith(QLatin1String("wayland"))) return;
    // Qt's Wayland plugin reads the connection on two threads of its own and
    // stops them one after the other at teardown. The first can leave with a
    // read prepared and never done; the second then waits inside libwayland
    // for that read, and the main thread waits for the second, for ever: the
    // window is gone but the process stays. Everything the game keeps is
    // stored and closed by now (the record is saved as the dialog hides), so
    // the process ends here without that teardown; the compositor drops the
    // connection and the kernel the rest.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit is skipped with the teardown; run it now. What
    // the toolkit still holds is reachable and no leak; what we lost is.
    __lsan_do_leak_check();
#endif
    ::_exit(code);
}

void TApplication::Initialize()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
}

int TApplication::Run()
{
    if (!forms_.empty()) forms_.front()->show();
    return exec();
}

void TApplication::ShowException(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString message = own ? own->Message : QString::fromLocal8Bit(e.what());
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok,
                    activeWindow());
    SayWhenShown(box);
    box.exec();
}

void TApplication::ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception(QString()));
    }
}

QString TApplication::ExeName() const { return applicationFilePath(); }

void TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    const auto icon = (flags & 0xF0) == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, activeWindow());
    SayWhenShown(box);
    box.exec();
}

void TApplication::EndSession()
{
    char drained[64];
    while (::read(sessionEndPipe[0], drained, sizeof drained) > 0) {
    }
    if (ending_) return;
    ending_ = true;
    // The innermost first, as a player would answer them.
    QSet<QDialog*> answered;
    while (auto* dialog = qobject_cast<QDialog*>(activeModalWidget())) {
        if (answered.contains(dialog)) break;  // one that will not close
        answered.insert(dialog);
        dialog->accept();
    }
    exit(0);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // A dialog shown while the session ends (the warning of a failed save)
    // is answered too.
    if (ending_ && event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(receiver))
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void CenterOnDesktop(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
