// The designs' fonts that resources/*.ui cannot hold, their pixel sizes: the
// window's own (control "") and each control's that differs from it. The
// page is styled from this table too (web/design.py reads it), so each entry
// stays on one line in this form.
#pragma once

struct DesignFontEntry {
    const char* Window;
    const char* Control;
    int PixelSize;
    bool Bold;
};

inline constexpr DesignFontEntry DesignFonts[] = {
    {"TForm1", "", 12, false},
    {"TForm1", "Edit1", 25, false},
    {"TForm1", "Edit6", 25, false},
    {"TForm1", "Label1", 20, true},
    {"TForm1", "Label2", 12, true},
    {"TForm1", "Label3", 12, true},
    {"TForm1", "Label4", 12, true},
    {"TForm1", "Label5", 12, true},
    {"TForm1", "Label6", 12, true},
    {"TOverForm", "", 12, false},
    {"TOverForm", "Label1", 67, false},
    {"TOverForm", "Edit1", 25, false},
    {"TOverForm", "Edit2", 25, false},
};
