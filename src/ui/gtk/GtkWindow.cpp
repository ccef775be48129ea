#include <gtk/gtk.h>

#include <array>
#include <cstring>
#include <string_view>

#include "ui/FormDesign.h"
#include "ui/GtkModuleApi.h"
#include "ui/gtk/GtkFit.h"
#include "ui/gtk/GtkMessageBox.h"
#include "ui/gtk/GtkStyle.h"

// The settings window drawn with GTK 3: widgets at the design's places, events forwarded to
// the program, which holds every rule.
struct TGtkView {
  const TGtkHost* Host = nullptr;
  GtkWidget* Window = nullptr;
  TGtkControls Controls{};
  guint Timer = 0;
  GMainLoop* Loop = nullptr;
  bool Closed = false;
  int Muted = 0;  // above 0 while code changes a check state: no click event then
};

namespace {

GtkWidget* Control(TGtkView* view, int control) {
  if (view->Closed || control < 0 || control >= kControlCount) return nullptr;
  return view->Controls[static_cast<size_t>(control)];
}

const char* GetText(TGtkView* view, int control) {
  GtkWidget* widget = Control(view, control);
  return widget != nullptr && GTK_IS_ENTRY(widget) ? gtk_entry_get_text(GTK_ENTRY(widget)) : "";
}

// GTK takes only valid UTF-8; bytes that are no character (a settings file in another character
// set) show as U+FFFD, and the program keeps the stored bytes while the box stays unedited.
void SetText(TGtkView* view, int control, const char* text) {
  GtkWidget* widget = Control(view, control);
  if (widget == nullptr || !GTK_IS_ENTRY(widget)) return;
  gchar* shown = g_utf8_make_valid(text, -1);
  gtk_entry_set_text(GTK_ENTRY(widget), shown);
  g_free(shown);
}

// A one-line box keeps the first line of what is pasted or dropped into it, as a Win32 edit box
// does: a line break in a value would start a new line of the settings file.
void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position,
                  gpointer /*data*/) {
  const std::string_view inserted =
      length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  const size_t first_line = inserted.find_first_of("\r\n");
  if (first_line == std::string_view::npos) return;
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), nullptr);
  gtk_editable_insert_text(editable, text, static_cast<gint>(first_line), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), nullptr);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

int GetChecked(TGtkView* view, int control) {
  GtkWidget* widget = Control(view, control);
  return widget != nullptr && GTK_IS_TOGGLE_BUTTON(widget) &&
         gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

void SetChecked(TGtkView* view, int control, int checked) {
  GtkWidget* widget = Control(view, control);
  if (widget == nullptr || !GTK_IS_TOGGLE_BUTTON(widget)) return;
  ++view->Muted;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), checked != 0);
  --view->Muted;
}

void SetEnabled(TGtkView* view, int control, int enabled) {
  if (GtkWidget* widget = Control(view, control)) gtk_widget_set_sensitive(widget, enabled != 0);
}

void SetCaption(TGtkView* view, const char* caption) {
  if (!view->Closed) gtk_window_set_title(GTK_WINDOW(view->Window), caption);
}

void Close(TGtkView* view) {
  if (!view->Closed) gtk_widget_destroy(view->Window);
}

constexpr TGtkViewOps kOps = {GetText,    SetText,    GetChecked, SetChecked,
                              SetEnabled, SetCaption, Close,      ShowGtkMessageBox};

struct TClickTarget {
  TGtkView* View;
  int Control;
};
std::array<TClickTarget, kControlCount> click_targets;

void OnClicked(GtkButton* /*button*/, gpointer data) {
  const TClickTarget* target = static_cast<const TClickTarget*>(data);
  TGtkView* view = target->View;
  if (view->Muted == 0 && !view->Closed) view->Host->Click(view->Host->Context, target->Control);
}

gboolean OnTick(gpointer data) {
  TGtkView* view = static_cast<TGtkView*>(data);
  view->Host->Tick(view->Host->Context);
  return G_SOURCE_CONTINUE;
}

// The window is gone: the program stops using it, open boxes close and the loop ends.
void OnDestroy(GtkWidget* /*window*/, gpointer data) {
  TGtkView* view = static_cast<TGtkView*>(data);
  view->Closed = true;
  g_source_remove(view->Timer);
  view->Host->Detach(view->Host->Context);
  CloseAllGtkMessageBoxes();
  g_main_loop_quit(view->Loop);
}

// The longest text an edit box must show whole: a five-digit port, a percentage, an IPv4
// address (host names and IPv6 addresses scroll).
int WidestTextChars(TControlId id) {
  switch (id) {
    case TControlId::edSyslogServerPort:
      return 5;
    case TControlId::edFreeSpaceAlert:
      return 3;
    default:
      return 15;
  }
}

GtkWidget* CreateControl(const TControlDesign& design, GtkWidget* group) {
  switch (design.Kind) {
    case TControlKind::Edit: {
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), design.Caption);
      gtk_entry_set_width_chars(GTK_ENTRY(entry), WidestTextChars(design.Id));
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
      g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), nullptr);
      return entry;
    }
    case TControlKind::CheckBox:
      return gtk_check_button_new_with_label(design.Caption);
    case TControlKind::RadioButton:
      return (design.Flags & kGroupStart) != 0 || group == nullptr
                 ? gtk_radio_button_new_with_label(nullptr, design.Caption)
                 : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group),
                                                               design.Caption);
    case TControlKind::Button:
      return gtk_button_new_with_label(design.Caption);
    case TControlKind::Label:
      break;
  }
  GtkWidget* label = gtk_label_new(design.Caption);
  if ((design.Flags & kNote) == 0) {
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
  }
  GtkWidget* box = gtk_event_box_new();  // draws the white background behind the text
  gtk_style_context_add_class(gtk_widget_get_style_context(box), kNoteStyleClass);
  gtk_container_add(GTK_CONTAINER(box), label);
  return box;
}

// The window (not shown) and its controls, each named after its design, not yet placed or
// connected.
GtkWidget* MakeWindow(TGtkControls& controls) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, kWindowStyleName);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  GtkWidget* group = nullptr;
  for (const TControlDesign& design : kFormDesign) {
    GtkWidget* widget = CreateControl(design, group);
    if (design.Kind == TControlKind::RadioButton) group = widget;
    gtk_widget_set_name(widget, design.Name);
    controls[static_cast<size_t>(design.Id)] = widget;
    gtk_fixed_put(GTK_FIXED(fixed), widget, 0, 0);
  }
  gtk_widget_show_all(fixed);  // hidden widgets have no size to measure
  return window;
}

void BuildWindow(TGtkView& view, int dpi) {
  const int font_pixels = FitGtkFontPixels(MakeWindow, dpi);
  view.Window = MakeWindow(view.Controls);
  gtk_window_set_title(GTK_WINDOW(view.Window), kWindowCaption);
  gtk_window_set_resizable(GTK_WINDOW(view.Window), FALSE);
  GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(view.Window));
  gtk_widget_set_size_request(fixed, ScaleToDpi(kClientWidth, dpi), ScaleToDpi(kClientHeight, dpi));
  PlaceGtkControls(fixed, view.Controls, dpi);
  ReportGtkLayoutWhenAsked(fixed, view.Controls, dpi, font_pixels);
  GList* focus_chain = nullptr;
  for (const TControlDesign& design : kFormDesign) {
    const int index = static_cast<int>(design.Id);
    GtkWidget* widget = view.Controls[static_cast<size_t>(index)];
    if (GTK_IS_TOGGLE_BUTTON(widget)) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), (design.Flags & kChecked) != 0);
    }
    gtk_widget_set_sensitive(widget, (design.Flags & kDisabled) == 0);
    if ((design.Flags & kTabStop) != 0) focus_chain = g_list_append(focus_chain, widget);
    if (GTK_IS_BUTTON(widget)) {
      click_targets[static_cast<size_t>(index)] = {&view, index};
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked),
                       &click_targets[static_cast<size_t>(index)]);
    }
    if ((design.Flags & kDefaultButton) != 0) {
      gtk_widget_set_can_default(widget, TRUE);
      gtk_window_set_default(GTK_WINDOW(view.Window), widget);
    }
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the one way to give a GtkFixed a tab order in GTK 3
      gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focus_chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(focus_chain);
}

// GTK notes every dialog mapped without a parent; ours have none on purpose.
void FilterGtkMessages(const gchar* domain, GLogLevelFlags level, const gchar* message,
                       gpointer data) {
  if (std::strstr(message, "transient parent") != nullptr) return;
  g_log_default_handler(domain, level, message, data);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VitalcasterGtkRunWindow(
    const TGtkHost* host) {
  gtk_disable_setlocale();  // the program has set the locale already
  if (!gtk_init_check(nullptr, nullptr)) return kVcGtkNoDisplay;
  g_log_set_handler("Gtk", G_LOG_LEVEL_MESSAGE, FilterGtkMessages, nullptr);
  const int dpi = GtkScreenDpi();

  TGtkView view;
  view.Host = host;
  view.Loop = g_main_loop_new(nullptr, FALSE);
  BuildWindow(view, dpi);
  view.Timer = g_timeout_add(kTimerIntervalMs, OnTick, &view);  // runs from creation
  g_signal_connect(view.Window, "destroy", G_CALLBACK(OnDestroy), &view);
  host->Attach(host->Context, &view, &kOps);
  host->Show(host->Context);
  gtk_widget_show_all(view.Window);
  gtk_widget_grab_focus(view.Controls[0]);
  g_main_loop_run(view.Loop);
  g_main_loop_unref(view.Loop);
  return kVcGtkClosed;
}
