#include "ui/gtk/GtkFit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/gtk/GtkStyle.h"

namespace {

struct TSize {
  int Width, Height;
};

TSize NaturalSize(GtkWidget* widget) {
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(widget, nullptr, &natural);
  return {natural.width, natural.height};
}

TSize DesignSize(const TControlDesign& design, int dpi) {
  return {ScaleToDpi(design.Width, dpi), ScaleToDpi(design.Height, dpi)};
}

// The note keeps the design's box (it is centred text on white); the others may take their
// room.
TSize Limit(const TControlDesign& design, int dpi) {
  if ((design.Flags & kNote) != 0) return DesignSize(design, dpi);
  const TControlRoom room = RoomOf(design);
  return {ScaleToDpi(room.Width, dpi), ScaleToDpi(room.Height, dpi)};
}

GtkWidget* ControlOf(const TGtkControls& controls, const TControlDesign& design) {
  return controls[static_cast<size_t>(design.Id)];
}

bool AllFit(const TGtkControls& controls, int dpi) {
  return std::all_of(std::begin(kFormDesign), std::end(kFormDesign), [&](const auto& design) {
    const TSize natural = NaturalSize(ControlOf(controls, design));
    const TSize limit = Limit(design, dpi);
    return natural.Width <= limit.Width && natural.Height <= limit.Height;
  });
}

struct TLayoutReport {
  TGtkControls Controls;
  int Dpi;
  int FontPixels;
  std::string Path;
  bool Written = false;
};

struct TFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The size the widget asks for by itself, without the box it was given.
TSize OwnNaturalSize(GtkWidget* widget) {
  int width = -1, height = -1;
  gtk_widget_get_size_request(widget, &width, &height);
  gtk_widget_set_size_request(widget, -1, -1);
  const TSize natural = NaturalSize(widget);
  gtk_widget_set_size_request(widget, width, height);
  return natural;
}

gboolean WriteLayoutReport(gpointer data) {
  const auto* report = static_cast<const TLayoutReport*>(data);
  const std::unique_ptr<FILE, TFileCloser> file(std::fopen(report->Path.c_str(), "w"));
  if (!file) return G_SOURCE_REMOVE;
  std::fprintf(file.get(), "dpi=%d font=%dpx client=%dx%d\n", report->Dpi, report->FontPixels,
               ScaleToDpi(kClientWidth, report->Dpi), ScaleToDpi(kClientHeight, report->Dpi));
  for (const TControlDesign& design : kFormDesign) {
    GtkWidget* widget = ControlOf(report->Controls, design);
    const TSize natural = OwnNaturalSize(widget);
    const TSize limit = Limit(design, report->Dpi);
    GtkAllocation allocation{};
    gtk_widget_get_allocation(widget, &allocation);
    std::fprintf(file.get(), "%s natural=%dx%d allocation=%dx%d+%d+%d room=%dx%d\n", design.Name,
                 natural.Width, natural.Height, allocation.width, allocation.height, allocation.x,
                 allocation.y, limit.Width, limit.Height);
  }
  return G_SOURCE_REMOVE;
}

// Once the fixed container has placed every control, the report is written from the main loop.
void OnFirstAllocation(GtkWidget* /*fixed*/, GdkRectangle* /*allocation*/, gpointer data) {
  auto* report = static_cast<TLayoutReport*>(data);
  if (report->Written) return;
  report->Written = true;
  g_idle_add(WriteLayoutReport, report);
}

}  // namespace

int FitGtkFontPixels(const TGtkControlFactory& make, int dpi) {
  const int design_pixels = ScaleToDpi(kControlFontHeight, dpi);
  const int smallest = design_pixels * 2 / 3;  // below this, text is too small to read
  int pixels = design_pixels;
  for (; pixels > smallest; --pixels) {
    InstallGtkStyle(pixels);
    TGtkControls controls{};
    GtkWidget* window = make(controls);
    const bool fits = AllFit(controls, dpi);
    gtk_widget_destroy(window);
    if (fits) break;
  }
  InstallGtkStyle(pixels);
  return pixels;
}

void PlaceGtkControls(GtkWidget* fixed, const TGtkControls& controls, int dpi) {
  for (const TControlDesign& design : kFormDesign) {
    GtkWidget* widget = ControlOf(controls, design);
    const TSize natural = NaturalSize(widget);
    const TSize box = DesignSize(design, dpi);
    const TSize limit = Limit(design, dpi);
    const int width = std::min(std::max(natural.Width, box.Width), limit.Width);
    const int height = std::min(std::max(natural.Height, box.Height), limit.Height);
    gtk_widget_set_size_request(widget, width, height);
    gtk_fixed_move(GTK_FIXED(fixed), widget, ScaleToDpi(design.Left, dpi),
                   ScaleToDpi(design.Top, dpi) - (height - box.Height) / 2);
  }
}

void ReportGtkLayoutWhenAsked(GtkWidget* fixed, const TGtkControls& controls, int dpi,
                              int font_pixels) {
  const char* path = std::getenv("VC_GTK_LAYOUT_REPORT");
  if (path == nullptr || *path == '\0') return;
  // Lives as long as the module: the window is made once per run.
  static TLayoutReport report;
  report = {controls, dpi, font_pixels, path};
  g_signal_connect_after(fixed, "size-allocate", G_CALLBACK(OnFirstAllocation), &report);
}
