// An edit control that only shows what the program puts in it: it looks
// like a read-only TEdit, takes its turn in the tab order, and is repainted
// cheaply when its text changes.
#pragma once

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QStyleOptionFrame;

class TDisplayEdit : public QWidget {
    Q_OBJECT
public:
    explicit TDisplayEdit(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    // Tab selects the whole text, as in a read-only edit, for copying.
    bool hasSelectedText() const { return selected_ && !text_.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStyleOptionFrame Option() const;
    // Where the text is drawn: inside the frame.
    QRect TextArea(const QStyleOptionFrame& option) const;
    // Draws the field as a read-only line edit does.
    void Draw(QPainter& painter, const QStyleOptionFrame& option) const;
    void SetSelected(bool selected);
    // Finds the ground beneath the field. On a ground of one colour the
    // field paints every one of its pixels itself (from its pictures), and
    // the toolkit need not paint what lies beneath first.
    void SettleGround();

    QString text_;
    bool selected_ = false;
    // Selecting it all puts the (hidden) cursor after the text, and the line
    // edit scrolls a text too wide for it to show that end; it stays so
    // until the program sets a text.
    bool atEnd_ = false;

    // The field as drawn, one picture per text (and selection), on the
    // ground the toolkit paints beneath it, so that a repaint is one copy.
    // All pictures share one look: size, state, palette, font, ground.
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
    struct Picture {
        QString text;
        bool selected = false;
        bool atEnd = false;
        QImage image;
        quint64 used = 0;
    };
    const QImage* PictureFor(const QStyleOptionFrame& option);
    std::optional<QRgb> ground_;
    Look look_;
    std::vector<Picture> pictures_;
    quint64 uses_ = 0;
};
