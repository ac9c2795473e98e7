// Helpers for tests of real windows: wait for conditions while the toolkit
// runs, find and answer windows, send real pointer clicks.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

class FunctionList;

namespace gui {

// Runs the toolkit's main loop until `done` holds or `timeoutMs` passes;
// returns whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs passes of the main window's loop until `done` holds; false on a
// timeout or when a pass handled a close request.
bool runPassesUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Whether the server has mapped the toplevel (the window manager has placed
// it), not only the toolkit.
bool isOnScreen(GtkWidget* window);

// The toplevel titled `title` that is on screen, or nullptr.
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

// The entry of a shown toplevel other than `window`: the list's search
// entry while it is open; nullptr while none is shown.
GtkWidget* shownEntryBesides(GtkWidget* window);

// Moves the real pointer to (x, y) of `window` (the root window for a spot
// outside the program's windows); true once the toolkit sees it there.
bool movePointer(GdkWindow* window, int x, int y);

// A real button press and release at (x, y) of `window`, with the pointer
// moved there first and `modifiers` (Shift, Control) held through XTEST.
void click(GdkWindow* window, int x, int y, int button = 1,
           GdkModifierType modifiers = GdkModifierType(0));

// A real click in the middle of a button, through its input window.
void clickButton(GtkWidget* button);

// Where the check box of `row` lies in the list's bin window: its left and
// right edge across, its middle down, read once the view has laid the row
// out and measured its check box; `right` is `left` when that never happens.
// A row scrolled out of view lies outside the bin window.
struct CheckBoxSpot {
  int left = 0, right = 0, middleY = 0;
};
CheckBoxSpot checkBoxSpot(FunctionList& list, int row);

// Scrolls `row` into view, clicks its check box with the real pointer and
// waits until its tick has flipped (a test failure when it does not).
void clickCheckBox(FunctionList& list, int row);

// Makes `row` the only selected row of the list, without a click.
void selectRow(FunctionList& list, int row);

// A key press and release on the toplevel `window` (keyval like GDK_Escape);
// the pointer stays where it was.
void pressKey(GtkWidget* window, guint keyval, GdkModifierType modifiers = GdkModifierType(0));

// A real key press and release through XTEST, delivered by the server to the
// window that has the keyboard focus, with `modifiers` (Shift, Control) held.
// A keyval the keymap lacks (é, say) first gets a spare keycode of its own,
// kept for the rest of the run, once the toolkit has seen the new keymap.
void typeKey(guint keyval, GdkModifierType modifiers = GdkModifierType(0));
// Each character of the UTF-8 `text` in turn, as typeKey types it.
void typeText(const std::string& text);

// The texts of every label inside `root`, in widget order.
std::vector<std::string> labelTexts(GtkWidget* root);

// While it lives, answers every box titled `title` with OK from the main
// loop and keeps the texts the box showed (without the OK button's label),
// so that a box nobody expected fails a test instead of hanging it.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::string title);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The texts of the boxes answered since the last call.
  std::vector<std::string> take();

 private:
  static gboolean answer(gpointer self);
  std::string title_;
  std::vector<std::string> texts_;
  guint source_ = 0;
};

// Asks the window manager to close `window`, as its close button does
// (a _NET_CLOSE_WINDOW request, which arrives as WM_DELETE_WINDOW).
void requestClose(GtkWidget* window);

// Frame origin of a toplevel on the screen, decorations included.
void frameOrigin(GtkWidget* window, int* x, int* y);

// Whether the window manager has put `window` into a frame of its own (the
// frame's corner then lies off the window's).
bool isFramed(GtkWidget* window);

}  // namespace gui
