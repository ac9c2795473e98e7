// The open dialog accepting a typed name with Return and with a real click
// on "Open": one response, and nothing of the button's activation left.
#include "app/boxes.hpp"
#include "support/chooser.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(OpenDialog, ATypedNameIsAcceptedByReturnAndByClickWithNothingLeftBehind) {
  std::string pattern = (fs::temp_directory_path() / "tolvane-chooser.XXXXXX").string();
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path dir = pattern;
  const std::string chosen = (dir / "libdemo.so").string();
  std::ofstream(chosen).put('\n');

  for (gui::AcceptBy how : {gui::AcceptBy::Return, gui::AcceptBy::Click}) {
    SCOPED_TRACE(how == gui::AcceptBy::Return ? "Return" : "click on Open");
    gui::AcceptSeen seen;
    gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
      gui::watchAccept(dialog, &seen);
      gui::acceptTypedName(dialog, chosen, how);
    });
    EXPECT_EQ(openFileDialog("Open SO-File", dir.string() + "/", "SO-File|*.so|Any file|*.*", 0),
              chosen);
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
