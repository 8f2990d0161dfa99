// The edit control.
#include "platform/TEdit.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // A line edit puts the cursor after a text it is given and scrolls to
    // keep it in view: a text wider than the field would lose its start.
    // Shown from the start, it is cut at the end instead. Only texts the
    // program sets (they leave the field unmodified) move the cursor, never
    // the player's typing.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!isModified()) setCursorPosition(0);
    });
}
