// The ".h" command in the real main window: its chooser, a cancel, and what
// a reading of the header does to the list and which box tells it, with the
// watch cursor only while the header is read.
#include "app/list/function_list.hpp"
#include "app/fill_from_c_header_command.hpp"
#include "app/event_wait.hpp"
#include "app/main_window.hpp"
#include "support/child_state.hpp"
#include "support/chooser.hpp"
#include "support/files.hpp"
#include "support/gui_helpers.hpp"
#include "support/row_print.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using MainWindow::Control;
using CHeaderFill::Filling;
using CHeaderFill::RowChange;

constexpr char kLibrary[] = "/opt/demo/lib/libdemo.so.1";

// What a reader was given and what the window showed while it started and
// while it finished.
struct ReadSeen {
  int starts = 0;
  std::atomic<int> finishes{0};
  std::vector<FunctionRow> rows;
  std::string libraryPath;
  std::string header;
  bool chooserUp = false;
  bool watchCursor = false;
  std::atomic<bool> looked{false};  // the window was looked at while finishing
  bool spareReady = false;  // a reader started ahead was there to take
};

// Looks at the window from its own thread while the reading is finished.
gboolean lookWhileFinishing(gpointer data) {
  auto* seen = static_cast<ReadSeen*>(data);
  if (seen->finishes == 0) return G_SOURCE_CONTINUE;
  GdkCursor* cursor = gdk_window_get_cursor(MainWindow::window()->window);
  seen->watchCursor = cursor && gdk_cursor_get_cursor_type(cursor) == GDK_WATCH;
  seen->looked = true;
  return G_SOURCE_REMOVE;
}

// A reader that answers `answer` once the window was looked at, and notes
// what it saw.
FillFromCHeader::Reader readerAnswering(Filling answer, ReadSeen* seen) {
  return [answer, seen](const CHeaderFill::Library& library, const std::string& header,
                        ReaderProcess::Waiting& spare) {
    seen->spareReady = spare.ready();
    ++seen->starts;
    seen->libraryPath = library.path;
    seen->header = header;
    seen->chooserUp = gui::findToplevel("Open C header") != nullptr;
    g_timeout_add(5, lookWhileFinishing, seen);
    FillFromCHeader::Reading reading;
    reading.finish = [answer, seen](const std::vector<FunctionRow>& rows) {
      seen->rows = rows;
      ++seen->finishes;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!seen->looked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return answer;
    };
    return reading;
  };
}

// A box that told how a command ended: its title and texts, and what the
// window showed while it was up.
struct BoxSeen {
  std::string title;
  std::vector<std::string> texts;
  bool normalCursor = false;
  std::vector<FunctionRow> rows;
};

// While it lives, answers every "Info" and "Error" box with OK and notes
// what each showed.
class EndingBoxes {
 public:
  EndingBoxes() : source_(g_timeout_add(20, answer, this)) {}
  ~EndingBoxes() { g_source_remove(source_); }
  EndingBoxes(const EndingBoxes&) = delete;
  EndingBoxes& operator=(const EndingBoxes&) = delete;

  std::vector<BoxSeen> seen;
  bool sawWaitBox = false;

 private:
  static gboolean answer(gpointer self) {
    if (gui::findToplevel(FillFromCHeader::kWaitBoxTitle))
      static_cast<EndingBoxes*>(self)->sawWaitBox = true;
    for (const char* title : {"Info", "Error"}) {
      GtkWidget* box = gui::findToplevel(title);
      if (!box) continue;
      BoxSeen seen{title, {}, !gdk_window_get_cursor(MainWindow::window()->window),
                   MainWindow::functionList().rows()};
      for (auto& text : gui::labelTexts(box))
        if (text != "OK") seen.texts.push_back(text);
      static_cast<EndingBoxes*>(self)->seen.push_back(std::move(seen));
      gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
    }
    return G_SOURCE_CONTINUE;
  }
  guint source_;
};

class FillFromCHeaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
    header_ = dir_ / "demo.h";
    testfiles::writeFile(header_, "int demo_open(const char *name);\n");

    ASSERT_TRUE(MainWindow::create());
    ASSERT_TRUE(gui::waitUntil([] { return gui::isFramed(MainWindow::window()); }, 30000))
        << "the window manager never took the main window in";
    MainWindow::setPathField(kLibrary);
    list().appendRows({"demo_open\n\nLong", "demo_read\n\nLong", "demo_edited\nfd.l\nLong",
                       "demo_close\n\nLong"});
    ASSERT_TRUE(gui::waitUntil([] { return gtk_widget_get_realized(GTK_WIDGET(list().view())); }));
    gui::clickCheckBox(list(), 1);
    gui::clickCheckBox(list(), 2);
    gui::selectRow(list(), 3);
  }

  void TearDown() override { MainWindow::destroy(); }

  static FunctionList& list() { return MainWindow::functionList(); }

  // Runs the command with `reader`, the chooser answered with `header_`
  // typed into it.
  void runChoosingTheHeader(const FillFromCHeader::Reader& reader) {
    bool shown = false;
    gui::whenShown("Open C header", [&](GtkWidget* dialog) {
      shown = true;
      gui::acceptTypedName(dialog, header_, gui::AcceptBy::Return);
    });
    FillFromCHeader::run(reader);
    EXPECT_TRUE(shown) << "the chooser never showed";
  }

  testfiles::TempFolder scratch_{"tolvane-header"};
  fs::path dir_;
  fs::path header_;
};

// The button opens the chooser through the loop; the chooser is the open
// dialog with the header filters, in the include folder of the library's
// package or else in /usr/include, and a cancel leaves everything as it was.
TEST_F(FillFromCHeaderTest, ButtonOpensTheHeaderChooserAndCancelChangesNothing) {
  ASSERT_TRUE(gui::runPassesUntil(
      [] { return gtk_widget_is_sensitive(MainWindow::control(Control::CHeader)); }));
  const std::vector<FunctionRow> before = list().rows();

  struct Case {
    const char* library;
    const char* folder;  // as the chooser names it, without the final "/"
  } const cases[] = {
      {kLibrary, "/usr/include"},  // no package links it
      {TOLVANE_GTK_LIBRARY, TOLVANE_GTK_INCLUDE_FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    MainWindow::setPathField(c.library);
    bool checked = false;
    gui::whenShown("Open C header", [&](GtkWidget* dialog) {
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      gui::expectOpenDialog(dialog);
      gui::waitUntil([&] { return gui::currentFolder(chooser) == c.folder; });
      EXPECT_EQ(gui::currentFolder(chooser), c.folder);

      std::vector<GtkFileFilter*> filters = gui::filtersOf(chooser);
      ASSERT_EQ(filters.size(), 2u);
      EXPECT_STREQ(gtk_file_filter_get_name(filters[0]), "C header");
      EXPECT_STREQ(gtk_file_filter_get_name(filters[1]), "Any file");
      EXPECT_EQ(gtk_file_chooser_get_filter(chooser), filters[0]);
      EXPECT_TRUE(gui::filterShows(filters[0], "zlib.h"));
      EXPECT_FALSE(gui::filterShows(filters[0], "zlib.hpp"));
      EXPECT_FALSE(gui::filterShows(filters[0], "zlib.c"));
      EXPECT_TRUE(gui::filterShows(filters[1], "zlib.c"));
      checked = true;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    EndingBoxes boxes;
    gtk_button_clicked(GTK_BUTTON(MainWindow::control(Control::CHeader)));
    // The command has returned once the pass that ran it has.
    ASSERT_TRUE(gui::runPassesUntil([&] { return checked; }));

    // Nothing more comes of the cancel: no box, no change, the normal
    // cursor, no reader started.
    EXPECT_TRUE(boxes.seen.empty()) << "a box after the cancel: " << boxes.seen[0].title;
    EXPECT_TRUE(childstate::children().empty());
    EXPECT_FALSE(gui::findToplevel("Open C header"));
    EXPECT_EQ(list().rows(), before);
    EXPECT_EQ(list().selectedIndex(), 3);
    EXPECT_FALSE(gdk_window_get_cursor(MainWindow::window()->window));
  }
  MainWindow::setPathField(kLibrary);
}

// What the reader answers decides the box and whether the list changes; the
// reader starts on the path field and the chosen header while the chooser is
// still up, and finishes on the list's rows under the watch cursor, which is
// gone before the box.
TEST_F(FillFromCHeaderTest, TheReadersAnswerGoesIntoTheListOrLeavesItAsItWas) {
  const std::vector<FunctionRow> before = list().rows();
  std::vector<FunctionRow> filled = before;
  filled[0].parameters = "*name";
  filled[0].returnType = "Integer";
  filled[1].parameters = "fd.l,*buffer,size.i";  // returns void: its type stays
  const std::vector<RowChange> changes = {{0, "*name", "Integer"},
                                          {1, "fd.l,*buffer,size.i", std::nullopt}};

  struct Case {
    const char* what;
    Filling answer;
    const char* box;
    std::vector<FunctionRow> rows;
  } const cases[] = {
      {"filled", {true, "2 of 4 rows filled from demo.h.", changes}, "Info", filled},
      {"nothing to fill", {true, "0 of 4 rows filled from demo.h.", {}}, "Info", before},
      {"an error", {false, "demo.h declares none of the list's functions.", {}}, "Error", before},
      // Changes that come with an error are not made.
      {"an error with changes", {false, "The header could not be read.", changes}, "Error",
       before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int row = 0; row < list().count(); ++row) {
      list().setCellText(row, 1, before[row].parameters);
      list().setCellText(row, 2, before[row].returnType);
    }
    ReadSeen read;
    EndingBoxes boxes;
    runChoosingTheHeader(readerAnswering(c.answer, &read));

    EXPECT_EQ(read.starts, 1);
    EXPECT_EQ(read.finishes, 1);
    EXPECT_TRUE(read.chooserUp) << "the reader starts before the chooser is gone";
    EXPECT_TRUE(read.spareReady) << "a reader was started ahead, when the command began";
    EXPECT_EQ(read.rows, before);
    EXPECT_EQ(read.libraryPath, kLibrary);
    EXPECT_EQ(read.header, header_.string());
    EXPECT_TRUE(read.looked) << "the window's loop ran while the header was read";
    EXPECT_TRUE(read.watchCursor) << "the watch cursor while the header is read";
    EXPECT_FALSE(boxes.sawWaitBox) << "a quick reading shows no box that can stop it";

    ASSERT_EQ(boxes.seen.size(), 1u) << "one box tells the outcome";
    const BoxSeen& box = boxes.seen[0];
    EXPECT_EQ(box.title, c.box);
    EXPECT_EQ(box.texts, std::vector<std::string>{c.answer.message});
    EXPECT_TRUE(box.normalCursor) << "the normal cursor is back before the box";
    EXPECT_EQ(box.rows, c.rows) << "the list behind the box";
    EXPECT_EQ(list().rows(), c.rows);
    EXPECT_EQ(list().selectedIndex(), 3);
    EXPECT_FALSE(gdk_window_get_cursor(MainWindow::window()->window));
  }
}

// A filled list keeps what the header declared of the rows it changed and
// of those it declared but could not bind, for the export; an answer that
// fills nothing keeps nothing.
TEST_F(FillFromCHeaderTest, TheListKeepsWhatTheHeaderDeclaredOfTheRows) {
  auto demo = std::make_shared<CDeclarations::Declarations>();
  demo->header = "/inc/demo.h";
  demo->functions["demo_open"].declaration = "void *demo_open(const char *name)";
  demo->functions["demo_read"].declaration = "int demo_read(int fd, ...)";
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    Filling answer(filled, "demo.h", {{0, "name.p-utf8", "Integer"}});
    answer.declarations = demo;
    answer.variadic = {1};
    ReadSeen read;
    EndingBoxes boxes;
    runChoosingTheHeader(readerAnswering(answer, &read));
    std::vector<FunctionRow> rows = list().rows();
    for (auto& row : rows) row.ticked = true;
    std::vector<HeaderBuilder::Declared> kept = list().declaredRows().declared(rows);
    if (!filled) {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].row, 0u);
    EXPECT_EQ(kept[0].bound.function->declaration, "void *demo_open(const char *name)");
    EXPECT_EQ(kept[0].bound.binding, DeclaredRows::Binding::Prototype);
    EXPECT_EQ(kept[1].row, 1u);
    EXPECT_EQ(kept[1].bound.binding, DeclaredRows::Binding::Variadic);
    EXPECT_EQ(kept[1].bound.header->header, "/inc/demo.h");
  }
}

// The real reading of headers, through the chooser: the rows the header
// declares are filled, the rows the user edited or that no prototype can
// bind stay, a second header fills what the first left, and a header that
// cannot be read changes nothing.
TEST_F(FillFromCHeaderTest, HeadersReadForRealFillTheRowsTheyDeclare) {
  list().appendRows({"demo_log\n\nLong", "demo_later\n\nLong"});
  testfiles::writeFile(header_,
                       "int demo_open(const char *name);\n"
                       "long demo_read(int fd, void *buffer, unsigned long size);\n"
                       "int demo_edited(int fd, int flags);\n"
                       "void demo_close(int);\n"
                       "int demo_log(const char *format, ...);\n");
  std::vector<FunctionRow> expected = {
      {false, "demo_open", "name.p-utf8", "Long"},
      {true, "demo_read", "fd.l,*buffer,size.i", "Integer"},
      {true, "demo_edited", "fd.l", "Long"},
      {false, "demo_close", "p1.l", "Long"},
      {false, "demo_log", "", "Long"},
      {false, "demo_later", "", "Long"},
  };
  auto runWith = [&](const fs::path& header) {
    header_ = header;
    EndingBoxes boxes;
    runChoosingTheHeader(FillFromCHeader::startReading);
    return boxes.seen;
  };

  std::vector<BoxSeen> boxes = runWith(header_);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Info");
  ASSERT_EQ(boxes[0].texts.size(), 1u);
  EXPECT_TRUE(boxes[0].texts[0].starts_with("Filled 3 of 6 rows from demo.h."))
      << boxes[0].texts[0];
  EXPECT_EQ(list().rows(), expected);

  // The rows filled before are no longer as imported: only demo_later is.
  testfiles::writeFile(dir_ / "later.h", "double demo_later(float x);\n"
                                         "char demo_open(char c);\n");
  boxes = runWith(dir_ / "later.h");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Info");
  expected[5] = {false, "demo_later", "x.f", "Double"};
  EXPECT_EQ(list().rows(), expected);

  testfiles::writeFile(dir_ / "empty.h", "");
  boxes = runWith(dir_ / "empty.h");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(list().rows(), expected);
}

// Watches the events the toolkit handles, to tell when a close request
// for the main window and a click on its Infos button have come and gone.
class EventsSeen {
 public:
  EventsSeen() { gdk_event_handler_set(handle, this, nullptr); }
  ~EventsSeen() { gdk_event_handler_set(toolkit, nullptr, nullptr); }
  EventsSeen(const EventsSeen&) = delete;
  EventsSeen& operator=(const EventsSeen&) = delete;

  int closes = 0;     // close requests for the main window
  int releases = 0;   // button releases over the Infos button
  int exposes = 0;    // exposes of the main window and its controls

 private:
  static void handle(GdkEvent* event, gpointer data) {
    auto* self = static_cast<EventsSeen*>(data);
    GdkWindow* main = MainWindow::window()->window;
    GtkWidget* infos = MainWindow::control(Control::Infos);
    if (event->type == GDK_DELETE && event->any.window == main) ++self->closes;
    if (event->type == GDK_BUTTON_RELEASE && event->any.window == GTK_BUTTON(infos)->event_window)
      ++self->releases;
    if (event->type == GDK_EXPOSE && gdk_window_get_toplevel(event->any.window) == main)
      ++self->exposes;
    gtk_main_do_event(event);
  }
  // The toolkit's own handler, as gtk_init sets it.
  static void toolkit(GdkEvent* event, gpointer) { gtk_main_do_event(event); }
};

// A header that includes a FIFO nobody writes to keeps the real reader
// waiting for ever. The window goes on repainting meanwhile and takes no
// input: a click on Infos and a close request are dropped, not queued for
// later. After half a second a modal box offers to stop the reading; its
// Cancel, Escape and its window's close each kill the reader, leave the list
// as it was and show no further box.
TEST_F(FillFromCHeaderTest, AReadingThatHangsCanBeStoppedAndTakesNoInputMeanwhile) {
  fs::path fifo = dir_ / "pipe.h";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testfiles::writeFile(header_, "#include \"pipe.h\"\nint demo_open(const char *name);\n");
  const std::vector<FunctionRow> before = list().rows();

  enum class Stop { Cancel, Escape, Close };
  for (Stop stop : {Stop::Cancel, Stop::Escape, Stop::Close}) {
    SCOPED_TRACE(static_cast<int>(stop));
    // What the set-up's clicks posted is handled first.
    ASSERT_TRUE(gui::runPassesUntil([] { return EventWait::pending().empty(); }));
    EndingBoxes boxes;
    gui::BoxAnswerer infos("Infos about this software");
    EventsSeen events;
    bool early = false, checked = false;
    int readers = 0;
    // Before the box: the watch cursor is up, the window's loop runs.
    guint earlyWatch = g_timeout_add(10, +[](gpointer data) -> gboolean {
      auto* early = static_cast<bool*>(data);
      GdkCursor* cursor = gdk_window_get_cursor(MainWindow::window()->window);
      if (!cursor || gui::findToplevel(FillFromCHeader::kWaitBoxTitle)) return G_SOURCE_CONTINUE;
      gui::requestClose(MainWindow::window());
      gui::clickButton(MainWindow::control(Control::Infos));
      *early = true;
      return G_SOURCE_REMOVE;
    }, &early);
    gui::whenShown(FillFromCHeader::kWaitBoxTitle, [&](GtkWidget* box) {
      EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(MainWindow::window()));
      EXPECT_EQ(gui::labelTexts(box), (std::vector<std::string>{"Reading demo.h...", "Cancel"}));
      readers = static_cast<int>(childstate::children().size());
      // While the box is up as well: input to the main window is dropped,
      // and the window repaints what is exposed.
      const int closes = events.closes, releases = events.releases, exposes = events.exposes;
      gui::requestClose(MainWindow::window());
      gui::clickButton(MainWindow::control(Control::Infos));
      gdk_window_invalidate_rect(MainWindow::window()->window, nullptr, TRUE);
      EXPECT_TRUE(gui::waitUntil([&] {
        return events.closes > closes && events.releases > releases && events.exposes > exposes;
      })) << "the toolkit never handled the close, the click or the expose: " << events.closes - closes
          << " " << events.releases - releases << " " << events.exposes - exposes;
      switch (stop) {
        case Stop::Cancel: gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "Cancel"))); break;
        case Stop::Escape: gui::pressKey(box, GDK_Escape); break;
        case Stop::Close: gui::requestClose(box); break;
      }
      checked = true;
    });
    runChoosingTheHeader(FillFromCHeader::startReading);
    if (!early) g_source_remove(earlyWatch);

    EXPECT_TRUE(early) << "the watch cursor never showed before the box";
    EXPECT_TRUE(checked) << "the box that stops the reading never showed";
    EXPECT_EQ(readers, 1) << "the reader ran while the box was up";
    EXPECT_GE(events.closes, 2);
    EXPECT_GE(events.releases, 2);
    EXPECT_TRUE(childstate::children().empty()) << "the reader was killed and reaped";
    EXPECT_FALSE(gui::findToplevel(FillFromCHeader::kWaitBoxTitle));
    EXPECT_TRUE(EventWait::pending().empty()) << "input was queued for after the reading";
    // Nothing was replayed: the main loop's passes find no close request
    // and no click.
    EXPECT_TRUE(gui::runPassesUntil([] { return EventWait::pending().empty(); }));
    EXPECT_TRUE(infos.take().empty()) << "the click on Infos was replayed";
    EXPECT_TRUE(boxes.seen.empty()) << "a box after the stop: " << boxes.seen[0].title;
    EXPECT_EQ(list().rows(), before);
    EXPECT_FALSE(gdk_window_get_cursor(MainWindow::window()->window));
  }
}

// Running out of memory while a header is read is an "Error" that leaves
// the list as it was, not the end of the program.
TEST_F(FillFromCHeaderTest, RunningOutOfMemoryIsAnError) {
  const std::vector<FunctionRow> before = list().rows();
  EndingBoxes boxes;
  runChoosingTheHeader([](const CHeaderFill::Library&, const std::string&,
                          ReaderProcess::Waiting&) {
    FillFromCHeader::Reading reading;
    reading.finish = [](const std::vector<FunctionRow>&) -> Filling { throw std::bad_alloc(); };
    return reading;
  });
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, "Error");
  EXPECT_EQ(boxes.seen[0].texts,
            std::vector<std::string>{"There is not enough memory to fill the rows from demo.h."});
  EXPECT_EQ(list().rows(), before);
}

}  // namespace
