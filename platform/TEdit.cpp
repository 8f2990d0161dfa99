// The edit control.
#include "platform/TEdit.h"

#include <QFontMetricsF>
#include <QtMath>
#include <QStyle>
#include <QStyleOptionFrame>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::setText(const QString& text)
{
    QLineEdit::setText(text);
    // The line edit puts the cursor after the text, even a text it had
    // already, and scrolls to keep the cursor in view: a text wider than the
    // field would lose its start, and where it shows depends on the texts
    // before. From the start, it is cut at the end and always in one place.
    setCursorPosition(0);
    FitText();
}

int TEdit::InsetGivenBack(const QFont& font, const QString& text, int contentsWidth)
{
    // Shown from its start, the text may run from the inset up to the frame.
    const int wider = qCeil(QFontMetricsF(font).horizontalAdvance(text)) - (contentsWidth - TextInset);
    return wider > 0 && wider <= TextInset ? wider : 0;
}

void TEdit::FitText()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width();
    const int giveBack = InsetGivenBack(font(), text(), contents);
    if (textMargins().left() != -giveBack) setTextMargins(-giveBack, 0, 0, 0);
}
