// Entry point: builds the main window, then the hidden game-over dialog that
// shows each game's end, and runs the message loop until the main window
// closes; then the process ends (see TApplication::Finish).
#include "platform/Application.h"
#include "platform/Strings.h"
#include "ui/GameOver.h"
#include "ui/zumumain.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    int code = 0;
    try {
        app.Initialize();
        TForm1* Form1 = nullptr;
        TOverForm* OverForm = nullptr;
        app.CreateForm(Form1);
        app.CreateForm(OverForm);
        QObject::connect(Form1, &TForm1::GameEnded, OverForm, &TOverForm::ShowModal);
        code = app.Run();
    } catch (const std::exception& e) {
        app.ShowException(e);
    } catch (...) {
        app.ShowException(Exception(QString()));
    }
    app.Finish(code);
    return code;
}
