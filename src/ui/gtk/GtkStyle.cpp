#include "ui/gtk/GtkStyle.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>

int GtkScreenDpi() {
  const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
  return resolution > 0 ? static_cast<int>(std::lround(resolution)) : 96;
}

void InstallGtkStyle(int font_pixels) {
  static GtkCssProvider* provider = nullptr;  // one for the screen, reloaded with a new size
  const std::string window = std::string("#") + kWindowStyleName;
  const std::string note = window + " ." + kNoteStyleClass;
  const std::string css = window + ", " + window +
                          " * { font-size: " + std::to_string(font_pixels) + "px; }\n" + window +
                          " entry { min-height: 0; padding: 0 2px; }\n" + window +
                          " button { min-height: 0; min-width: 0; padding: 0 4px; }\n" + note +
                          " { background-color: #ffffff; }\n" + note +
                          " label { color: #808080; font-style: italic; }\n";
  if (provider == nullptr) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}
