// Entry point: builds the main window, then the hidden game-over dialog, and
// runs the message loop until the main window closes.
#include "platform/Application.h"
#include "platform/Strings.h"
#include "ui/GameOver.h"
#include "ui/zumumain.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    try {
        app.Initialize();
        app.CreateForm(Form1);
        app.CreateForm(OverForm);
        app.Run();
    } catch (const std::exception& e) {
        app.ShowException(e);
    } catch (...) {
        app.ShowException(Exception(QString()));
    }
    return 0;
}
