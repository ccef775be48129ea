#include "ui/GtkWindowView_linux.h"

std::string TGtkWindowView::GetText(TControlId control) {
  const char* text = view_ != nullptr ? ops_.GetText(view_, static_cast<int>(control)) : nullptr;
  return text != nullptr ? text : "";
}

void TGtkWindowView::SetText(TControlId control, std::string_view text) {
  if (view_ != nullptr) ops_.SetText(view_, static_cast<int>(control), std::string(text).c_str());
}

bool TGtkWindowView::GetChecked(TControlId control) {
  return view_ != nullptr && ops_.GetChecked(view_, static_cast<int>(control)) != 0;
}

void TGtkWindowView::SetChecked(TControlId control, bool checked) {
  if (view_ != nullptr) ops_.SetChecked(view_, static_cast<int>(control), checked ? 1 : 0);
}

void TGtkWindowView::SetEnabled(TControlId control, bool enabled) {
  if (view_ != nullptr) ops_.SetEnabled(view_, static_cast<int>(control), enabled ? 1 : 0);
}

void TGtkWindowView::SetCaption(std::string_view caption) {
  if (view_ != nullptr) ops_.SetCaption(view_, std::string(caption).c_str());
}

void TGtkWindowView::Close() {
  if (view_ != nullptr) ops_.Close(view_);
}

void TGtkMessageBox::Show(std::string_view text, std::string_view caption) {
  if (ops_ != nullptr)
    ops_->ShowMessageBox(std::string(text).c_str(), std::string(caption).c_str());
}

void TGtkWindowSession::Attach(void* context, TGtkView* view, const TGtkViewOps* ops) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  session->message_box_.Attach(*ops);
  session->view_.emplace(view, *ops);
  session->form_.emplace(*session->view_, session->platform_);
}

void TGtkWindowSession::Show(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->form_) session->form_->FormShow();
}

void TGtkWindowSession::Click(void* context, int control) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->form_ && control >= 0 && control < kControlCount) {
    session->form_->Click(static_cast<TControlId>(control));
  }
}

void TGtkWindowSession::Tick(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->form_) session->form_->Timer1Timer();
}

// The form may still be running a handler (Close destroys the window from btCloseClick), so
// it stays alive; only the view stops reaching the module.
void TGtkWindowSession::Detach(void* context) {
  auto* session = static_cast<TGtkWindowSession*>(context);
  if (session->view_) session->view_->Detach();
}
