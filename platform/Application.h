// The application object: owns the windows, runs the message loop and
// reports any exception that escapes an event handler, then carries on.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

class QSocketNotifier;

// Message box flags, combined with |: the one button, and a warning's icon.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_ICONWARNING = 0x30;

class TApplication : public QApplication {
public:
    // The command line is not the game's to read: only argv[0] reaches Qt.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Maps the windows' design font onto the Japanese gothic Debian ships
    // (IPA P Gothic); their widths differ, see docs/fields.md.
    void Initialize();

    // Creates a window owned by the application. The first one created is the
    // main window: Run shows it, and closing it ends the loop.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    int Run();

    // After Run: destroys the windows, then ends the process where the
    // toolkit's own teardown can hang (Wayland); elsewhere it returns, and
    // the application object goes as usual.
    void Finish(int code);

    void ShowException(const std::exception& e);
    void ShowCurrentException();  // inside a catch block

    // Path of the running executable.
    QString ExeName() const;

    // A modal message box over the active window, answered with OK.
    void MessageBox(const QString& text, const QString& caption, int flags);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // A session that ends (SIGTERM, or SIGHUP as at logout) answers every
    // open modal dialog as OK would, so what OK stores is stored, then ends
    // the message loop: the windows are destroyed as after Quit.
    void EndSession();
    void DestroyForms();

    std::vector<std::unique_ptr<QWidget>> forms_;
    QSocketNotifier* sessionEnd_ = nullptr;
    bool ending_ = false;
};

extern TApplication* Application;

// Wraps a handler so that an exception it throws is reported and the game
// goes on; exceptions must never unwind through Qt's event dispatch.
template <class Handler>
auto Guarded(Handler handler)
{
    // Constrained, so that Qt's connect finds how many of a signal's
    // arguments the handler takes (clicked's bool is dropped).
    return [handler](auto&&... args)
               requires std::is_invocable_v<const Handler&, decltype(args)...>
    {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            Application->ShowCurrentException();
        }
    };
}

// Centres a top-level window on the desktop it will appear on.
void CenterOnDesktop(QWidget* window);
