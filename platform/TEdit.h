// The edit control of the designs: a line edit that shows a text the
// program puts in it from its first character.
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);
};
