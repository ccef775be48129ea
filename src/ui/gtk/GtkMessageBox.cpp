#include "ui/gtk/GtkMessageBox.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

// Innermost box last.
std::vector<GtkWidget*>& OpenBoxes() {
  static std::vector<GtkWidget*> boxes;
  return boxes;
}

void OnResponse(GtkDialog* dialog, gint /*response*/, gpointer /*data*/) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void OnDestroy(GtkWidget* /*dialog*/, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

struct TMainLoop {
  GMainLoop* Loop = g_main_loop_new(nullptr, FALSE);
  ~TMainLoop() { g_main_loop_unref(Loop); }
};

}  // namespace

void ShowGtkMessageBox(const char* text, const char* caption) {
  TMainLoop loop;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroy), loop.Loop);
  OpenBoxes().push_back(dialog);
  gtk_widget_show_all(dialog);
  g_main_loop_run(loop.Loop);
  std::erase(OpenBoxes(), dialog);
}

void CloseAllGtkMessageBoxes() {
  const std::vector<GtkWidget*> boxes = OpenBoxes();
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) gtk_widget_destroy(*it);
}
