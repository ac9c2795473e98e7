// The open dialog accepting a typed name with Return and with a real click
// on "Open": one response, nothing of the button's activation left, and the
// window manager done with the chooser before the call returns; the file a
// Return names told ahead of the chooser's answer; a chooser kept hidden
// until its choice goes.
#include "app/boxes.hpp"
#include "support/chooser.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

fs::path scratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "tolvane-chooser.XXXXXX").string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

TEST(OpenDialog, ATypedNameIsAcceptedByReturnAndByClickWithNothingLeftBehind) {
  const fs::path dir = scratchFolder();
  ASSERT_FALSE(dir.empty());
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

// What the open dialog's two hooks heard, in order.
struct Heard {
  std::vector<std::string> calls;
  std::function<void(const std::string&)> hook(const char* which) {
    return [this, which](const std::string& path) { calls.push_back(which + (": " + path)); };
  }
};

// A Return in the location entry tells the typed file before the chooser
// has checked it, whether typed whole or under the current folder; a click
// on "Open", which gives the chooser's check no Return, tells nothing ahead.
TEST(OpenDialog, AReturnTellsTheTypedFileBeforeTheChooserAccepts) {
  const fs::path dir = scratchFolder();
  ASSERT_FALSE(dir.empty());
  const std::string file = (dir / "libdemo.so").string();
  std::ofstream(file).put('\n');
  fs::create_directory(dir / "sub");
  struct Case {
    const char* what;
    std::string typed;
    gui::AcceptBy how;
    std::vector<std::string> heard;
  } const cases[] = {
      {"the whole path, Return", file, gui::AcceptBy::Return,
       {"likely: " + file, "accepted: " + file}},
      {"the name in the current folder, Return", "libdemo.so", gui::AcceptBy::Return,
       {"likely: " + file, "accepted: " + file}},
      {"a path through .. and ., Return", (dir / "sub" / ".." / "." / "libdemo.so").string(),
       gui::AcceptBy::Return, {"likely: " + file, "accepted: " + file}},
      {"the whole path, a click on Open", file, gui::AcceptBy::Click, {"accepted: " + file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Heard heard;
    gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
      // Placed, so that a click lands where the button stays.
      EXPECT_TRUE(gui::waitUntil([&] { return gui::isFramed(dialog); }));
      gui::acceptTypedName(dialog, c.typed, c.how);
    });
    FileChooser::Choice choice =
        Boxes::openFileKeptHidden("Open SO-File", dir.string() + "/", "SO-File|*.so|Any file|*.*",
                                  0, heard.hook("accepted"), heard.hook("likely"));
    EXPECT_EQ(choice.name, file);
    EXPECT_EQ(heard.calls, c.heard);
  }
  fs::remove_all(dir);
}

// A folder typed and Return: the chooser goes into it, and no file is told
// ahead; the file then typed there is.
TEST(OpenDialog, AReturnOnAFolderTellsNothingAhead) {
  const fs::path dir = scratchFolder();
  ASSERT_FALSE(dir.empty());
  fs::create_directory(dir / "sub");
  const std::string file = (dir / "sub" / "libdemo.so").string();
  std::ofstream(file).put('\n');
  Heard heard;
  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    gui::acceptTypedName(dialog, (dir / "sub").string(), gui::AcceptBy::Return);
    EXPECT_TRUE(gui::waitUntil(
        [&] { return gui::currentFolder(GTK_FILE_CHOOSER(dialog)) == (dir / "sub").string(); }))
        << "the chooser never went into the folder";
    EXPECT_EQ(heard.calls, std::vector<std::string>{});
    gui::acceptTypedName(dialog, "libdemo.so", gui::AcceptBy::Return);
  });
  FileChooser::Choice choice =
      Boxes::openFileKeptHidden("Open SO-File", dir.string() + "/", "SO-File|*.so|Any file|*.*", 0,
                                heard.hook("accepted"), heard.hook("likely"));
  EXPECT_EQ(choice.name, file);
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"likely: " + file, "accepted: " + file}));
  fs::remove_all(dir);
}

// The window the server names as the parent of `window`'s X window.
Window serverParent(GtkWidget* window) {
  Display* xdisplay = GDK_WINDOW_XDISPLAY(window->window);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(xdisplay, GDK_WINDOW_XID(window->window), &root, &parent, &children, &count);
  if (children) XFree(children);
  return parent;
}

// Kept hidden, the chooser is off the screen, the window manager done with
// it, when the call returns, and it is gone with its choice.
TEST(OpenDialog, AChooserKeptHiddenGoesWithItsChoice) {
  const fs::path dir = scratchFolder();
  ASSERT_FALSE(dir.empty());
  const std::string file = (dir / "libdemo.so").string();
  std::ofstream(file).put('\n');
  Window framedIn = 0;
  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    EXPECT_TRUE(gui::waitUntil([&] { return gui::isFramed(dialog); }));
    framedIn = serverParent(dialog);
    gui::acceptTypedName(dialog, file, gui::AcceptBy::Return);
  });
  {
    FileChooser::Choice choice = Boxes::openFileKeptHidden(
        "Open SO-File", dir.string() + "/", "SO-File|*.so|Any file|*.*", 0, {}, {});
    EXPECT_EQ(choice.name, file);
    ASSERT_TRUE(choice.chooser);
    EXPECT_TRUE(GTK_IS_FILE_CHOOSER(choice.chooser.get()));
    EXPECT_FALSE(gui::isOnScreen(choice.chooser.get()));
    EXPECT_NE(framedIn, GDK_WINDOW_XID(gdk_get_default_root_window()));
    EXPECT_EQ(serverParent(choice.chooser.get()), GDK_WINDOW_XID(gdk_get_default_root_window()))
        << "the window manager still held the chooser";
    EXPECT_FALSE(gtk_grab_get_current());
  }
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* each = toplevels; each; each = each->next)
    EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(each->data)), "Open SO-File");
  g_list_free(toplevels);
  fs::remove_all(dir);
}

}  // namespace
