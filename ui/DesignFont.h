// The font the windows were designed with, at a given pixel size.
#pragma once

#include <QFont>

inline QFont DesignFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
