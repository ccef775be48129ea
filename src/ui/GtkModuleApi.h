#pragma once

// The plain C interface between the program and its GTK window module (vitalcaster-gtk.so).
// Both sides link their own C++ runtime, so only C types, function pointers and UTF-8 texts
// cross it. Controls are numbered as TControlId.

extern "C" {

struct TGtkView;  // the module's window, opaque to the program

// What the program may do to the window while it is attached.
struct TGtkViewOps {
  // The text of an edit box; valid until the control's text next changes.
  const char* (*GetText)(TGtkView* view, int control);
  void (*SetText)(TGtkView* view, int control, const char* text);
  int (*GetChecked)(TGtkView* view, int control);
  // Does not raise the control's click event.
  void (*SetChecked)(TGtkView* view, int control, int checked);
  void (*SetEnabled)(TGtkView* view, int control, int enabled);
  void (*SetCaption)(TGtkView* view, const char* caption);
  void (*Close)(TGtkView* view);
  // A box without a parent window that returns when it is closed; the window stays usable.
  void (*ShowMessageBox)(const char* text, const char* caption);
};

// The program's side: events of the window, all on the calling thread.
struct TGtkHost {
  void* Context;
  // The window is built (not yet shown); `ops` work on `view` until Detach.
  void (*Attach)(void* context, TGtkView* view, const TGtkViewOps* ops);
  void (*Show)(void* context);
  void (*Click)(void* context, int control);
  void (*Tick)(void* context);
  void (*Detach)(void* context);
};

enum : int {
  kVcGtkClosed = 0,     // the window was shown and has been closed
  kVcGtkNoDisplay = 1,  // no display could be opened; nothing was shown
};

// Runs the settings window until it closes. Exported by the module under this name.
typedef int (*TGtkRunWindow)(const TGtkHost* host);
#define VC_GTK_RUN_WINDOW "VitalcasterGtkRunWindow"

}  // extern "C"
