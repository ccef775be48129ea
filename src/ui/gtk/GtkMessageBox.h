#pragma once

// A message box without a parent window: a dialog with one OK button, run in a main loop of
// its own, so the settings window keeps working and another box can open over it. Returns
// when the box is closed.
void ShowGtkMessageBox(const char* text, const char* caption);

// Closes every open box; each ShowGtkMessageBox then returns.
void CloseAllGtkMessageBoxes();
