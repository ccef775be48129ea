#pragma once

#include <string>
#include <string_view>

#include "ui/FormDesign.h"

// What the settings form needs of a window toolkit. A view builds the controls of kFormDesign
// in their initial state and forwards the user's events to TfrmMain; it holds no behaviour.
class TFormView {
 public:
  virtual ~TFormView() = default;

  // The text of an edit box, UTF-8.
  virtual std::string GetText(TControlId control) = 0;
  virtual void SetText(TControlId control, std::string_view text) = 0;

  // Check state of a check box, or whether a radio button is selected. Setting does not raise
  // the control's click event; selecting a radio button clears the others of its group.
  virtual bool GetChecked(TControlId control) = 0;
  virtual void SetChecked(TControlId control, bool checked) = 0;

  virtual void SetEnabled(TControlId control, bool enabled) = 0;

  // The window's title bar text, UTF-8.
  virtual void SetCaption(std::string_view caption) = 0;

  // Closes the window; the view's message loop then ends.
  virtual void Close() = 0;
};
