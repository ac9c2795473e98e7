// From the open dialog's accept to the list, as the screen shows it: readelf
// starts as the chooser accepts, and while it runs the chooser goes, the
// emptied list is painted and the watch cursor shows; the normal cursor is
// back after every ending; a listing started on a Return gives way to the
// file the chooser accepts after all. A fake readelf waits at a gate while the test
// looks at the screen through an X connection of its own.
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "import/listing_reader.hpp"
#include "import/symbol_importer.hpp"
#include "support/chooser.hpp"
#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kNoBox;
const std::vector<std::string> kNotFound = {"SO-File not found."};
const std::vector<std::string> kNoReadelf = {
    "readelf could not be started. Please install GNU binutils."};
const std::vector<std::string> kCutShort = {
    "readelf was stopped before it finished the listing. No functions were imported."};

// The cursor the X server shows, as an image.
struct CursorImage {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorImage&) const = default;
};

void PrintTo(const CursorImage& image, std::ostream* out) {
  *out << image.width << "x" << image.height << " cursor, hot spot " << image.xhot << ","
       << image.yhot;
}

CursorImage shownCursor(Display* display) {
  CursorImage image;
  if (XFixesCursorImage* shown = XFixesGetCursorImage(display)) {
    image = {shown->width, shown->height, shown->xhot, shown->yhot,
             std::vector<unsigned long>(shown->pixels,
                                        shown->pixels + shown->width * shown->height)};
    XFree(shown);
  }
  return image;
}

// Whether every pixel of `area` (screen coordinates) is `pixel`.
bool screenIs(Display* display, GdkRectangle area, unsigned long pixel) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                            area.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool all = true;
  for (int y = 0; y < area.height && all; ++y)
    for (int x = 0; x < area.width && all; ++x) all = XGetPixel(image, x, y) == pixel;
  XDestroyImage(image);
  return all;
}

// What the test saw while readelf waited at the gate.
struct WhileReadelfWaited {
  bool started = false;
  CursorImage cursor;
  bool listBlank = false;  // the list's area shows nothing but the empty list
};

// Waits (bounded) until the gated readelf has started, then until the
// screen shows the emptied list and `cursor` while readelf still waits (or
// a while has passed), and lets readelf go on.
WhileReadelfWaited lookWhileReadelfWaits(Display* display, const fs::path& gate,
                                         GdkRectangle list, unsigned long emptyListPixel,
                                         const CursorImage& cursor) {
  WhileReadelfWaited seen;
  int started = open((gate / "started").c_str(), O_RDONLY | O_NONBLOCK);
  pollfd ready = {started, POLLIN, 0};
  seen.started = poll(&ready, 1, 30000) == 1;
  close(started);
  if (!seen.started) return seen;
  for (int tries = 0; tries < 1000; ++tries) {
    seen.cursor = shownCursor(display);
    seen.listBlank = screenIs(display, list, emptyListPixel);
    if (seen.cursor == cursor && seen.listBlank) break;
    poll(nullptr, 0, 10);
  }
  int release = open((gate / "release").c_str(), O_WRONLY);  // readelf opens it right away
  (void)!write(release, "go\n", 3);
  close(release);
  return seen;
}

// Waits (bounded) until a writer has opened the FIFO `path` and written.
bool fifoWritten(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  pollfd ready = {fd, POLLIN, 0};
  bool written = poll(&ready, 1, 30000) == 1;
  close(fd);
  return written;
}

// Writes into the FIFO `path` once its reader has opened it.
void writeFifo(const fs::path& path) { std::ofstream(path) << "go\n"; }

// A key-press handler that swallows the first Return the dialog gets and
// lets the rest through.
gboolean swallowReturn(GtkWidget*, GdkEventKey* event, gpointer swallowed) {
  bool& done = *static_cast<bool*>(swallowed);
  if (done || event->keyval != GDK_Return) return FALSE;
  return done = true;
}

// Answers every "Error" box with OK; keeps its text and whether the main
// window showed the normal cursor by then.
class ErrorBoxes {
 public:
  ErrorBoxes() : source_(g_timeout_add(20, answer, this)) {}
  ~ErrorBoxes() { g_source_remove(source_); }
  ErrorBoxes(const ErrorBoxes&) = delete;
  ErrorBoxes& operator=(const ErrorBoxes&) = delete;

  std::vector<std::string> texts;
  bool busyDuringABox = false;

 private:
  static gboolean answer(gpointer self) {
    auto* boxes = static_cast<ErrorBoxes*>(self);
    if (GtkWidget* box = gui::findToplevel("Error")) {
      if (gdk_window_get_cursor(MainWindow::window()->window)) boxes->busyDuringABox = true;
      for (auto& text : gui::labelTexts(box))
        if (text != "OK") boxes->texts.push_back(text);
      gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
    }
    return G_SOURCE_CONTINUE;
  }
  guint source_;
};

// The real main window with the gated readelf first on PATH, the pointer
// resting on the list, and the X server's pictures of the normal and the
// watch cursor there.
class BrowseTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvane-browse.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    gate_ = dir_ / "gate";
    fs::create_directory(gate_);
    ASSERT_EQ(mkfifo((gate_ / "started").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((gate_ / "release").c_str(), 0600), 0);
    setenv("TOLVANE_TEST_GATE", gate_.c_str(), 1);
    path_ = std::getenv("PATH");
    setenv("PATH", (std::string(TOLVANE_GATED_READELF_DIR) + ":" + path_).c_str(), 1);

    ASSERT_TRUE(MainWindow::create());
    ASSERT_TRUE(gui::waitUntil([] { return gui::isFramed(MainWindow::window()); }, 30000))
        << "the window manager never took the main window in";
    // The row area has its place and size once the toolkit has laid it out.
    GdkWindow* bin = gtk_tree_view_get_bin_window(list().view());
    int width = 0, height = 0;
    ASSERT_TRUE(gui::waitUntil([&] {
      gdk_drawable_get_size(bin, &width, &height);
      return gdk_window_is_viewable(bin) && width > 100 && height > 100;
    }));
    observer_ = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    ASSERT_TRUE(observer_);

    // The inside of the list's row area; its edges may carry a focus line.
    int x = 0, y = 0;
    gdk_window_get_origin(bin, &x, &y);
    listArea_ = {x + 4, y + 4, width - 8, height - 8};
    emptyListPixel_ = GTK_WIDGET(list().view())->style->base[GTK_STATE_NORMAL].pixel;

    ASSERT_TRUE(gui::movePointer(bin, width / 2, height / 2));
    gui::waitUntil([] { return !gtk_events_pending(); });
    normal_ = shownCursor(observer_);
    GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
    gdk_window_set_cursor(MainWindow::window()->window, watch);
    gdk_cursor_unref(watch);
    gdk_flush();
    watch_ = shownCursor(observer_);
    gdk_window_set_cursor(MainWindow::window()->window, nullptr);
    gdk_flush();
    ASSERT_NE(watch_, normal_);
  }

  void TearDown() override {
    if (observer_) XCloseDisplay(observer_);
    MainWindow::destroy();
    setenv("PATH", path_.c_str(), 1);
    unsetenv("TOLVANE_TEST_GATE");
    fs::remove_all(dir_);
  }

  static FunctionList& list() { return MainWindow::functionList(); }

  // Looks at the screen from another thread once the gated readelf has
  // started, while `work` runs here.
  WhileReadelfWaited lookWhile(const std::function<void()>& work) {
    auto look = std::async(std::launch::async, lookWhileReadelfWaits, observer_, gate_,
                           listArea_, emptyListPixel_, watch_);
    work();
    return look.get();
  }

  // The normal cursor, in the toolkit and on the screen.
  void expectNormalCursor(const char* when) {
    EXPECT_FALSE(gdk_window_get_cursor(MainWindow::window()->window)) << when;
    EXPECT_EQ(shownCursor(observer_), normal_) << when;
  }

  fs::path dir_;
  fs::path gate_;
  std::string path_;  // PATH as the test found it
  Display* observer_ = nullptr;
  GdkRectangle listArea_ = {};
  unsigned long emptyListPixel_ = 0;
  CursorImage normal_;
  CursorImage watch_;
};

TEST_F(BrowseTest, WhileReadelfRunsTheChooserGoesAndTheEmptiedListShows) {
  for (const char* name : {"old_open", "old_read", "old_close"})
    list().appendRow(std::string(name) + "\n\nLong");
  gdk_window_process_all_updates();

  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    // Over the list and under the pointer, so that its leaving must be
    // repainted there and the pointer comes back to the main window.
    gtk_window_move(GTK_WINDOW(dialog), listArea_.x + listArea_.width / 2 - 150,
                    listArea_.y + listArea_.height / 2 - 150);
    EXPECT_TRUE(gui::waitUntil([&] {
      GdkWindow* under = gdk_window_at_pointer(nullptr, nullptr);
      return under && gdk_window_get_toplevel(under) == dialog->window;
    })) << "the chooser never came under the pointer";
    gui::acceptTypedName(dialog, TOLVANE_IMPORT_FIXTURE, gui::AcceptBy::Return);
  });
  ErrorBoxes boxes;
  WhileReadelfWaited seen = lookWhile(MainWindow::browseCommand);

  ASSERT_TRUE(seen.started) << "readelf never started";
  EXPECT_EQ(seen.cursor, watch_) << "the watch cursor while readelf runs";
  EXPECT_TRUE(seen.listBlank) << "the emptied list on the screen where the chooser was";

  EXPECT_EQ(MainWindow::pathFieldText(), TOLVANE_IMPORT_FIXTURE);
  EXPECT_GT(list().count(), 20);
  EXPECT_EQ(boxes.texts, kNoBox);
  expectNormalCursor("after the import");
}

// The ways an import can end short of a list, and the cursor afterwards.
TEST_F(BrowseTest, TheNormalCursorIsBackAfterEveryFailure) {
  fs::create_directory(dir_ / "no-programs");
  struct Case {
    const char* what;
    std::string path;
    std::string programs;  // PATH
    const char* end;       // what the gated readelf does once let go
    bool readelfStarts;
    std::vector<std::string> boxes;
  } const cases[] = {
      {"readelf killed before its end", TOLVANE_IMPORT_FIXTURE, getenv("PATH"), "killed", true,
       kCutShort},
      {"readelf missing", TOLVANE_IMPORT_FIXTURE, (dir_ / "no-programs").string(), "", false,
       kNoReadelf},
      {"the file gone", (dir_ / "gone.so").string(), getenv("PATH"), "", false, kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(gate_ / "end") << c.end;
    setenv("PATH", c.programs.c_str(), 1);
    ErrorBoxes boxes;
    MainWindow::setPathField(c.path);
    if (c.readelfStarts) {
      WhileReadelfWaited seen = lookWhile([] { SymbolImporter::importFromPathField(); });
      ASSERT_TRUE(seen.started);
      EXPECT_EQ(seen.cursor, watch_) << "the watch cursor while readelf runs";
    } else {
      SymbolImporter::importFromPathField();
    }
    EXPECT_EQ(boxes.texts, c.boxes);
    EXPECT_FALSE(boxes.busyDuringABox) << "the normal cursor is back before the box";
    expectNormalCursor(c.what);
  }
}

// readelf starts once for an import chosen with Return: on the Return,
// for the file typed, which the chooser then accepts; and once for one
// chosen with a click on "Open", as the chooser accepts.
TEST_F(BrowseTest, ReadelfStartsOnceWhetherTheChooserIsAnsweredByReturnOrByClick) {
  const fs::path counting = dir_ / "counting";
  fs::create_directory(counting);
  const fs::path starts = dir_ / "starts";
  std::ofstream(counting / "readelf")
      << "#!/bin/sh\n"
      << "echo started >>'" << starts.string() << "'\n"
      << "real=$(PATH=${PATH#*:} command -v readelf)\n"
      << "exec \"$real\" \"$@\"\n";
  fs::permissions(counting / "readelf", fs::perms::owner_all);
  setenv("PATH", (counting.string() + ":" + path_).c_str(), 1);
  for (gui::AcceptBy how : {gui::AcceptBy::Return, gui::AcceptBy::Click}) {
    SCOPED_TRACE(how == gui::AcceptBy::Return ? "Return" : "click on Open");
    fs::remove(starts);
    gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
      // Placed, so that a click lands where the button stays.
      EXPECT_TRUE(gui::waitUntil([&] { return gui::isFramed(dialog); }));
      gui::acceptTypedName(dialog, TOLVANE_IMPORT_FIXTURE, how);
    });
    ErrorBoxes boxes;
    MainWindow::browseCommand();
    EXPECT_EQ(boxes.texts, kNoBox);
    EXPECT_GT(list().count(), 20);
    std::ifstream log(starts);
    int lines = 0;
    for (std::string line; std::getline(log, line);) ++lines;
    EXPECT_EQ(lines, 1);
  }
}

// A Return on one file that the chooser does not act on (as when its
// completion takes the key), then another file accepted, while the reading
// thread still reads an earlier listing: the listing started for the
// Return's file waits behind that one and is dropped for the accepted
// file's, which the import then lists.
TEST_F(BrowseTest, AReturnOnOneFileThenAnotherAcceptedImportsTheOther) {
  const fs::path programs = dir_ / "programs";
  fs::create_directory(programs);
  const fs::path busyGoes = dir_ / "busy-goes";
  const fs::path chosenStarted = dir_ / "chosen-started";
  ASSERT_EQ(mkfifo(busyGoes.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(chosenStarted.c_str(), 0600), 0);
  // The file "busy" lists one function and waits at "busy-goes";
  // "guessed.so" lists nothing; readelf on "chosen.so" says so at
  // "chosen-started" first, and the real readelf lists it.
  std::ofstream(programs / "readelf")
      << "#!/bin/sh\n"
      << "for path; do :; done\n"
      << "case \"${path##*/}\" in\n"
      << "busy) printf '\\nSymbol table .x contains 9 entries:\\n   Num: Value\\n'\n"
      << "  echo '     1: 0000000000001100    10 FUNC    GLOBAL DEFAULT   11 busy'\n"
      << "  timeout 60 cat '" << busyGoes.string() << "' >/dev/null; exit 0 ;;\n"
      << "guessed.so) exit 0 ;;\n"
      << "chosen.so) timeout 60 sh -c 'echo started >\"$1\"' sh '" << chosenStarted.string()
      << "' ;;\n"
      << "esac\n"
      << "real=$(PATH=${PATH#*:} command -v readelf)\n"
      << "exec \"$real\" \"$@\"\n";
  fs::permissions(programs / "readelf", fs::perms::owner_all);
  setenv("PATH", (programs.string() + ":" + path_).c_str(), 1);
  const std::string guessed = (dir_ / "guessed.so").string();
  std::ofstream(guessed).put('\n');
  const std::string chosen = (dir_ / "chosen.so").string();
  fs::copy_file(TOLVANE_IMPORT_FIXTURE, chosen);

  ListingReader busy((dir_ / "busy").string(), std::uint64_t{1} << 40);
  ASSERT_FALSE(busy.next({}).ended);  // the reading thread reads it now

  // Lets the busy listing end once readelf has started on the accepted
  // file; ends the run should the browse command never return.
  std::promise<void> browsed;
  auto helper = std::async(std::launch::async, [&, returned = browsed.get_future()] {
    bool started = fifoWritten(chosenStarted);
    writeFifo(busyGoes);
    if (returned.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      const char message[] = "browse test: the browse command waited for a listing for ever\n";
      (void)!write(2, message, sizeof message - 1);
      _exit(1);
    }
    return started;
  });

  bool swallowed = false;
  gui::whenShown("Open SO-File", [&](GtkWidget* dialog) {
    EXPECT_TRUE(gui::waitUntil([&] { return gui::isFramed(dialog); }));
    gui::typeName(dialog, guessed);
    gulong handler =
        g_signal_connect(dialog, "key-press-event", G_CALLBACK(swallowReturn), &swallowed);
    gui::pressKey(dialog, GDK_Return);
    EXPECT_TRUE(gui::waitUntil([&] { return swallowed; })) << "the Return never came";
    g_signal_handler_disconnect(dialog, handler);
    gui::acceptTypedName(dialog, chosen, gui::AcceptBy::Click);
  });
  ErrorBoxes boxes;
  MainWindow::browseCommand();
  browsed.set_value();

  EXPECT_TRUE(helper.get()) << "readelf never started on the accepted file";
  EXPECT_EQ(MainWindow::pathFieldText(), chosen);
  EXPECT_GT(list().count(), 20);
  EXPECT_EQ(boxes.texts, kNoBox);
  EXPECT_EQ(busy.takeRows(), (std::vector<FunctionRow>{{false, "busy", "", "Long"}}));
}

}  // namespace
