#pragma once

#include <gtk/gtk.h>

#include <array>
#include <functional>

#include "ui/FormDesign.h"

using TGtkControls = std::array<GtkWidget*, kControlCount>;

// Makes the settings window (not shown) and fills in its controls; returns the window.
using TGtkControlFactory = std::function<GtkWidget*(TGtkControls& controls)>;

// The font size for the settings window at `dpi`: the design's, or the largest smaller one at
// which every control's natural size (with its widest text) fits the room the design leaves it.
// Tries each size on a throw-away window made by `make`, so no style is cached from another.
int FitGtkFontPixels(const TGtkControlFactory& make, int dpi);

// Places the controls in `fixed` at the design's places, each box the design's size grown to
// what its text needs within its room, centred on the design's box where it is taller.
void PlaceGtkControls(GtkWidget* fixed, const TGtkControls& controls, int dpi);

// When the environment names a file in VC_GTK_LAYOUT_REPORT, writes there, once the window is
// laid out, one line per control: its name, natural size, allocation and room, in pixels.
void ReportGtkLayoutWhenAsked(GtkWidget* fixed, const TGtkControls& controls, int dpi,
                              int font_pixels);
