#include "ui/gtk/GtkStyle.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "ui/FormDesign.h"

int GtkScreenDpi() {
  const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
  return resolution > 0 ? static_cast<int>(std::lround(resolution)) : 96;
}

// DejaVu Sans Condensed runs about as wide as Tahoma, so captions fit the design's boxes where
// Tahoma is missing.
void InstallGtkStyle(int dpi) {
  const std::string font = std::to_string(ScaleToDpi(kControlFontHeight, dpi));
  const std::string window = std::string("#") + kWindowStyleName;
  const std::string note = window + " ." + kNoteStyleClass;
  const std::string css = window + ", " + window + " * { font-family: \"" + kFontFamily +
                          "\", \"DejaVu Sans Condensed\", sans-serif; font-size: " + font +
                          "px; }\n" + window +
                          " entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n" +
                          window + " button { min-height: 0; min-width: 0; padding: 0 4px; }\n" +
                          note + " { background-color: #ffffff; }\n" + note +
                          " label { color: #808080; font-style: italic; }\n";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}
