// The edit control of the designs: a line edit that shows a text the
// program puts in it from its first character, and the one rule by which
// every field fits its text inside its frame.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QMargins>
#include <optional>

class QTextLayout;

// How a text sits in a field whose inside (within the frame) is so many
// pixels wide. A text fits where all it draws, its ink and a selection of
// all of it, stays inside the frame: at the line edit's inset if it can, or
// as far towards the left edge as it needs. Among the places where it fits,
// one with a clear pixel between its ink and the frame on each side wins. A
// text that fits nowhere is drawn condensed (the same font, stretched
// narrower, by the largest whole percent that fits, down to MinStretch); one
// that would not fit even so is drawn as designed, from its start, and cut
// at the end. And a text that fits only with its ink against the frame,
// though its ink leaves room for a clear pixel on each side (the advance of
// a closing "!" fills the rest), is condensed by a percent or two where
// that gives it those pixels.
struct TextFit {
    QFont font;      // the field's font, condensed where the text needs it
    int offset = 0;  // where the line starts, from the inside's left edge
    // The width the line is given: all the line takes, so that it never
    // scrolls, whatever is selected. 0 for a text cut at the end, which
    // scrolls as the line edit's own does.
    int lineWidth = 0;

    // The line edit's text margins that put the line there.
    QMargins Margins(int insideWidth) const;
};

// A line edit keeps its text this far in from the inside of its frame.
inline constexpr int TextInset = 2;
// How far a text is condensed at most: the game's fields need 87 % for the
// widest score a game can reach; below this the digits lose their shape.
inline constexpr int MinStretch = 85;
// How far a text is condensed at most to keep its ink clear of the frame.
inline constexpr int ClearingStretch = 98;

// How every field of the game fits its texts, with the figures: docs/fields.md.
TextFit FitText(const QFont& font, const QString& text, int insideWidth, qreal pixelRatio);

// A text laid out in one line as a line edit lays out its own: trailing
// spaces kept, control characters shown as spaces.
void LayOutLine(QTextLayout& layout, const QString& text, const QFont& font, Qt::LayoutDirection direction);

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    // Sets the text as the program shows it: from its first character,
    // fitted by FitText, and drawn the same whatever the field showed
    // before. (Hides QLineEdit::setText: call it on a TEdit.)
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Fit();

    // The font the field had before a text condensed it; none while the
    // field shows its own font.
    std::optional<QFont> plainFont_;
    bool condensing_ = false;
};
