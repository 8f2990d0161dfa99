// The application object over QApplication.
#include "platform/Application.h"

#include "platform/Strings.h"

#include <QFont>
#include <QMessageBox>
#include <QScreen>

TApplication* Application = nullptr;

namespace {

int argcForQt = 1;

// Settings that must be made before the application object exists; returns
// the argument count Qt is to see.
int& BeforeQt()
{
    // The board is pixel art: at 150 % it would be drawn with uneven pixel
    // rows, so the scale of the screen is rounded to a whole number.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    return argcForQt;
}

}  // namespace

TApplication::TApplication(int& /*argc*/, char** argv) : QApplication(BeforeQt(), argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    // Windows go in reverse order of creation, dialogs before the main window.
    while (!forms_.empty()) forms_.pop_back();
    if (Application == this) Application = nullptr;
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

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, activeWindow());
    box.exec();
    return IDOK;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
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
