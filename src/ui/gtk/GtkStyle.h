#pragma once

// Installs the settings window's look (the message boxes keep the theme's): Tahoma (a sans font
// where it is missing) at the design's pixel sizes scaled to `dpi`, controls no taller than the
// design allows, and the note label's grey italics on white.
void InstallGtkStyle(int dpi);

// The screen's pixel density (96 when the display does not say).
int GtkScreenDpi();

// Widget name of the settings window, and CSS class of its note label's box.
inline constexpr char kWindowStyleName[] = "vc-settings";
inline constexpr char kNoteStyleClass[] = "vc-note";
