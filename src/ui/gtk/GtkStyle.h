#pragma once

// The settings window's look (the message boxes keep the theme's): GTK's default font at
// `font_pixels`, controls no taller than their text needs, and the note label's grey italics
// on white. Calling it again replaces the font size.
void InstallGtkStyle(int font_pixels);

// The screen's pixel density (96 when the display does not say).
int GtkScreenDpi();

// Widget name of the settings window, and CSS class of its note label's box.
inline constexpr char kWindowStyleName[] = "vc-settings";
inline constexpr char kNoteStyleClass[] = "vc-note";
