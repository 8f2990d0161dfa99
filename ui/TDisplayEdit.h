// The group-size field: an edit control that only shows what the game puts
// in it. It looks and answers like a read-only TEdit (the pointer selects,
// double-click takes a word, the context menu copies), but the game changes
// its text on most pointer movements, so a new text repaints only the inside
// of the frame, from a picture kept for each text.
// Kept: a plain read-only TEdit here makes a group-switching move 3.3 times as dear (bench/README.md).
#pragma once

#include "platform/TEdit.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QStyleOptionFrame;
class QTextLayout;

class TDisplayEdit : public QWidget {
    Q_OBJECT
public:
    explicit TDisplayEdit(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    bool hasSelectedText() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();
    // The selection runs from Anchor to Cursor (for assistive technology).
    int Anchor() const { return anchor_; }
    int Cursor() const { return cursor_; }
    void Select(int anchor, int cursor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStyleOptionFrame Option() const;
    // The inside of the frame: the text never draws outside it.
    QRect Inside(const QStyleOptionFrame& option) const;
    // How the text fits the inside, by the rule every field follows.
    TextFit Fit(const QRect& inside) const;
    // Where the line edit would put its line, and where the line starts
    // once scrolled to keep the cursor in view, as the line edit's does.
    static QRect LineRect(const QRect& inside, const TextFit& fit);
    QPoint LineOrigin(const QTextLayout& layout, const QRect& inside, const TextFit& fit);
    // The text position under a point of the field.
    int PositionAt(QPoint point);
    // Draws the field as a read-only line edit does.
    void Draw(QPainter& painter, const QStyleOptionFrame& option);
    void UpdateInside();
    // Finds the ground beneath the field. On a ground of one colour the
    // field paints every one of its pixels itself (from its pictures), and
    // the toolkit need not paint what lies beneath first.
    void SettleGround();
    const QImage* PictureFor(const QStyleOptionFrame& option);

    QString text_;
    // The selection runs from anchor_ to the (hidden) cursor_; the line
    // scrolls by scroll_ to keep the cursor in view, as the line edit's does.
    int anchor_ = 0;
    int cursor_ = 0;
    int scroll_ = 0;  // kept between paints, as the line edit keeps its own
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;

    // The field as drawn for each text the game set (the cursor at its
    // start, nothing selected), most recently shown first, on the ground
    // beneath it, so that a repaint is one copy. All share one look; a
    // change of look drops them.
    struct Look {
        QSize size;
        int state = 0;
        QPalette palette;
        QFont font;
        qreal ratio = 0;
        QRgb ground = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    std::optional<QRgb> ground_;
    Look look_;
    std::vector<std::pair<QString, QImage>> pictures_;
};
