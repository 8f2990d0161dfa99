// The font the windows were designed with, at a given pixel size.
#pragma once

#include "ui/DesignFonts.h"

#include <QFont>
#include <QWidget>
#include <cstring>

inline QFont DesignFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The window's own design font: set before setupUi, so that the controls it
// makes inherit it and no text is laid out in the toolkit's default on the way.
inline QFont WindowDesignFont(const char* window)
{
    for (const DesignFontEntry& entry : DesignFonts)
        if (std::strcmp(entry.Window, window) == 0 && *entry.Control == '\0')
            return DesignFont(entry.PixelSize, entry.Bold);
    return DesignFont(12);
}

// The controls' own design fonts, once setupUi has made them.
inline void SetDesignFonts(QWidget* window, const char* name)
{
    for (const DesignFontEntry& entry : DesignFonts) {
        if (std::strcmp(entry.Window, name) != 0 || *entry.Control == '\0') continue;
        if (auto* control = window->findChild<QWidget*>(QLatin1String(entry.Control)))
            control->setFont(DesignFont(entry.PixelSize, entry.Bold));
    }
}
