#pragma once

#include <optional>
#include <string>

#include "system/MessageBox.h"
#include "ui/FormMain.h"
#include "ui/GtkModuleApi.h"

// TFormView over the GTK module's window operations. Once the window is gone (Detach) every
// call does nothing and reads empty.
class TGtkWindowView final : public TFormView {
 public:
  TGtkWindowView(TGtkView* view, const TGtkViewOps& ops) : view_(view), ops_(ops) {}
  void Detach() { view_ = nullptr; }

  std::string GetText(TControlId control) override;
  void SetText(TControlId control, std::string_view text) override;
  bool GetChecked(TControlId control) override;
  void SetChecked(TControlId control, bool checked) override;
  void SetEnabled(TControlId control, bool enabled) override;
  void SetCaption(std::string_view caption) override;
  void Close() override;

 private:
  TGtkView* view_;
  const TGtkViewOps& ops_;
};

// The module's dialogs, once the window is built.
class TGtkMessageBox final : public TMessageBox {
 public:
  void Attach(const TGtkViewOps& ops) { ops_ = &ops; }
  void Show(std::string_view text, std::string_view caption) override;

 private:
  const TGtkViewOps* ops_ = nullptr;
};

// One interactive run: answers the module's callbacks with the form's handlers, whose message
// boxes are the module's dialogs.
class TGtkWindowSession {
 public:
  explicit TGtkWindowSession(const TPlatform& platform)
      : platform_(platform.WithMessageBox(message_box_)), host_{this,  Attach, Show,
                                                                Click, Tick,   Detach} {}
  const TGtkHost& Host() const { return host_; }

 private:
  static void Attach(void* context, TGtkView* view, const TGtkViewOps* ops);
  static void Show(void* context);
  static void Click(void* context, int control);
  static void Tick(void* context);
  static void Detach(void* context);

  TGtkMessageBox message_box_;
  TPlatform platform_;
  TGtkHost host_;
  std::optional<TGtkWindowView> view_;
  std::optional<TfrmMain> form_;
};
