// The edit control of the designs: a line edit that shows a text the
// program puts in it from its first character.
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    // Sets the text as the program shows it: from its first character, cut
    // at the end if wider than the field, and drawn the same whatever the
    // field showed before. (Hides QLineEdit::setText: call it on a TEdit.)
    void setText(const QString& text);

    // A line edit keeps its text this far in from the inside of its frame.
    static constexpr int TextInset = 2;
    // How much of that inset a text gives back: none where it fits (the
    // design's inset), as much as it needs to show whole where it is up to
    // the inset wider, none where it would not fit even so (it is cut at
    // the end). contentsWidth is the inside of the frame.
    static int InsetGivenBack(const QFont& font, const QString& text, int contentsWidth);

private:
    void FitText();
};
