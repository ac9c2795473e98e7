// Helpers for tests of real windows: wait for conditions while the toolkit
// runs, find and answer windows, send real pointer clicks.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace gui {

// Runs the toolkit's main loop until `done` holds or `timeoutMs` passes;
// returns whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs passes of the main window's loop until `done` holds; false on a
// timeout or when a pass handled a close request.
bool runPassesUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// The mapped toplevel titled `title`, or nullptr.
GtkWidget* findToplevel(const std::string& title);

// Calls `action` once, from the main loop, as soon as a mapped toplevel
// titled `title` exists: this answers boxes and dialogs that run loops of
// their own. The callback is dropped after `timeoutMs`.
void whenShown(const std::string& title, std::function<void(GtkWidget*)> action,
               int timeoutMs = 15000);

// The first descendant of `root` that is a button labelled `label`.
GtkWidget* findButton(GtkWidget* root, const std::string& label);
// The first descendant of `root` of the given type.
GtkWidget* findDescendant(GtkWidget* root, GType type);

// A real button press and release at (x, y) of `window`, with the pointer
// moved there first.
void click(GdkWindow* window, int x, int y, int button = 1);

// A key press and release on the toplevel `window` (keyval like GDK_Escape).
void pressKey(GtkWidget* window, guint keyval);

// Frame origin of a toplevel on the screen, decorations included.
void frameOrigin(GtkWidget* window, int* x, int* y);

}  // namespace gui
