#include "ui/GtkWindowView_linux.h"

#include "system/MessageBox.h"

namespace {

// The module's box, for ShowMessageBox; set while a window module is in use.
const VcGtkViewOps* BoxOps = nullptr;

void ShowModuleMessageBox(std::string_view text, std::string_view caption) {
  BoxOps->ShowMessageBox(std::string(text).c_str(), std::string(caption).c_str());
}

}  // namespace

std::string TGtkWindowView::GetText(TControlId control) {
  const char* text = View != nullptr ? Ops.GetText(View, static_cast<int>(control)) : nullptr;
  return text != nullptr ? text : "";
}

void TGtkWindowView::SetText(TControlId control, std::string_view text) {
  if (View != nullptr) Ops.SetText(View, static_cast<int>(control), std::string(text).c_str());
}

bool TGtkWindowView::GetChecked(TControlId control) {
  return View != nullptr && Ops.GetChecked(View, static_cast<int>(control)) != 0;
}

void TGtkWindowView::SetChecked(TControlId control, bool checked) {
  if (View != nullptr) Ops.SetChecked(View, static_cast<int>(control), checked ? 1 : 0);
}

void TGtkWindowView::SetEnabled(TControlId control, bool enabled) {
  if (View != nullptr) Ops.SetEnabled(View, static_cast<int>(control), enabled ? 1 : 0);
}

void TGtkWindowView::SetCaption(std::string_view caption) {
  if (View != nullptr) Ops.SetCaption(View, std::string(caption).c_str());
}

void TGtkWindowView::Close() {
  if (View != nullptr) Ops.Close(View);
}

TGtkWindowSession::TGtkWindowSession(TFormServices& services)
    : Services(services), HostTable{this, Attach, Show, Click, Tick, Detach} {}

void TGtkWindowSession::Attach(void* context, VcGtkView* view, const VcGtkViewOps* ops) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  session->View.emplace(view, *ops);
  session->Form.emplace(*session->View, session->Services);
  BoxOps = ops;
  SetMessageBoxHandler(ShowModuleMessageBox);
}

void TGtkWindowSession::Show(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->Form) session->Form->FormShow();
}

void TGtkWindowSession::Click(void* context, int control) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->Form && control >= 0 && control < kControlCount) {
    session->Form->Click(static_cast<TControlId>(control));
  }
}

void TGtkWindowSession::Tick(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->Form) session->Form->Timer1Timer();
}

// The form may still be running a handler (Close destroys the window from btCloseClick), so
// it stays alive; only the view stops reaching the module.
void TGtkWindowSession::Detach(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->View) session->View->Detach();
}
