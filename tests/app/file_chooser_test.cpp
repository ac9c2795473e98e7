// The open dialog accepting a typed name with Return and with a real click
// on "Open": one response, nothing of the button's activation left, and the
// window manager done with the chooser before the call returns.
#include "app/boxes.hpp"
#include "support/chooser.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Notes when the window manager hands the window `xid` back to the root
// window, which it does once it has taken the window's frame down.
struct HandBack {
  Window xid = 0;
  bool seen = false;
};

GdkFilterReturn noteHandBack(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* handBack = static_cast<HandBack*>(data);
  const XEvent* event = static_cast<XEvent*>(xevent);
  if (event->type == ReparentNotify && event->xreparent.window == handBack->xid &&
      event->xreparent.parent == GDK_WINDOW_XID(gdk_get_default_root_window()))
    handBack->seen = true;
  return GDK_FILTER_CONTINUE;
}

TEST(OpenDialog, ATypedNameIsAcceptedByReturnAndByClickWithNothingLeftBehind) {
  std::string pattern = (fs::temp_directory_path() / "tolvane-chooser.XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path dir = pattern;
  const std::string chosen = (dir / "libdemo.so").string();
  std::ofstream(chosen).put('\n');

  for (gui::AcceptBy how : {gui::AcceptBy::Return, gui::AcceptBy::Click}) {
    SCOPED_TRACE(how == gui::AcceptBy::Return ? "Return" : "click on Open");
    gui::AcceptSeen seen;
    HandBack handBack;
    gdk_window_add_filter(nullptr, noteHandBack, &handBack);
    gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
      handBack.xid = GDK_WINDOW_XID(dialog->window);
      gui::watchAccept(dialog, &seen);
      gui::acceptTypedName(dialog, chosen, how);
    });
    EXPECT_EQ(Boxes::openFile("Open SO-File", dir.string() + "/", "SO-File|*.so|Any file|*.*", 0),
              chosen);
    gdk_window_remove_filter(nullptr, noteHandBack, &handBack);
    EXPECT_TRUE(handBack.seen) << "the window manager still held the chooser";
    EXPECT_EQ(seen.responses, std::vector<gint>{GTK_RESPONSE_ACCEPT});
    // Return or the click only starts the chooser's check of the name; the
    // chooser then activates the button itself, which gives the response.
    EXPECT_GE(seen.activations, 1);
    EXPECT_EQ(seen.clicks, 2);
    EXPECT_FALSE(seen.leftPending) << "an activation left a timeout, a press or a grab";
    EXPECT_FALSE(gtk_grab_get_current());
    EXPECT_FALSE(gui::findToplevel("Open SO-File"));
  }
  fs::remove_all(dir);
}

}  // namespace
