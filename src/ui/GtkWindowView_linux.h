#pragma once

#include <optional>
#include <string>

#include "ui/FormMain.h"
#include "ui/GtkModuleApi.h"

// TFormView over the GTK module's window operations. Once the window is gone (Detach) every
// call does nothing and reads empty.
class TGtkWindowView final : public TFormView {
 public:
  TGtkWindowView(VcGtkView* view, const VcGtkViewOps& ops) : View(view), Ops(ops) {}
  void Detach() { View = nullptr; }

  std::string GetText(TControlId control) override;
  void SetText(TControlId control, std::string_view text) override;
  bool GetChecked(TControlId control) override;
  void SetChecked(TControlId control, bool checked) override;
  void SetEnabled(TControlId control, bool enabled) override;
  void SetCaption(std::string_view caption) override;
  void Close() override;

 private:
  VcGtkView* View;
  const VcGtkViewOps& Ops;
};

// One interactive run: answers the module's callbacks with the form's handlers, and routes
// the program's message boxes to the module while the window exists.
class TGtkWindowSession {
 public:
  explicit TGtkWindowSession(TFormServices& services);
  const VcGtkHost& Host() const { return HostTable; }

 private:
  static void Attach(void* context, VcGtkView* view, const VcGtkViewOps* ops);
  static void Show(void* context);
  static void Click(void* context, int control);
  static void Tick(void* context);
  static void Detach(void* context);

  TFormServices& Services;
  VcGtkHost HostTable;
  std::optional<TGtkWindowView> View;
  std::optional<TfrmMain> Form;
};
