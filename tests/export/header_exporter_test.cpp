// The Export command in the real main window: the save dialog answered as a
// person would, the file on disk checked byte for byte, and every failure
// (a file that cannot be opened, a target that is no regular file, a write
// that fails after the open) ending in "Error" with the list untouched.
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "export/header_builder.hpp"
#include "export/header_exporter.hpp"
#include "import/elf_tables.hpp"
#include "support/checked_header.hpp"
#include "support/chooser.hpp"
#include "support/files.hpp"
#include "support/include_round_trip.hpp"
#include "support/write_faults.hpp"
#include "support/gui_helpers.hpp"
#include "util/unique.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kDialogTitle[] = "Export header to file...";
constexpr char kErrorText[] = "Can't write file to disk.";
constexpr char kInfoText[] = "The header was successfully written to disk.";
constexpr int kPbFile = 0;
constexpr int kPbInclude = 1;

const std::string kDemoPath = "/usr/lib/libdemo.so.1";

using testfiles::entries;
using testfiles::FileSizeLimit;
using testfiles::readCheckedHeader;
using testfiles::readFile;
using testfiles::writeFile;

// --- Answering the save dialog ----------------------------------------------

// What the person does in the save dialog.
struct SaveAnswer {
  std::string name = {};          // typed as the file name
  int filter = kPbFile;           // filter chosen from the list
  gint response = GTK_RESPONSE_ACCEPT;
  std::string folder = {};        // navigated to first, when not empty
  bool typed = false;             // name typed key by key and Return pressed
};

// What the dialog showed when it opened, for the checks of its settings.
struct DialogSeen {
  bool shown = false;
  bool modal = false;
  bool hasParent = true;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool overwriteConfirmation = true;
  bool selectMultiple = true;
  std::vector<std::string> filterNames;
  std::vector<std::string> filterMatches;  // per filter: which sample names it shows
  int activeFilter = -1;
  std::string nameAtOpening = "unset";
  std::string folder;
  std::vector<std::pair<std::string, gint>> buttons;  // stock id and response, in order
  gint defaultResponse = GTK_RESPONSE_NONE;
};

std::string chosenFile(GtkFileChooser* chooser) {
  gchar* file = gtk_file_chooser_get_filename(chooser);
  std::string result = file ? file : "";
  g_free(file);
  return result;
}

// The entry the file name is typed into.
GtkEntry* nameEntry(GtkWidget* dialog) {
  return GTK_ENTRY(gui::findDescendant(dialog, GTK_TYPE_ENTRY));
}

void recordSettings(GtkWidget* dialog, DialogSeen* seen) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  seen->shown = true;
  seen->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  seen->hasParent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr;
  seen->action = gtk_file_chooser_get_action(chooser);
  seen->overwriteConfirmation = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
  seen->selectMultiple = gtk_file_chooser_get_select_multiple(chooser);
  auto filters = gui::filtersOf(chooser);
  for (GtkFileFilter* filter : filters) {
    seen->filterNames.push_back(gtk_file_filter_get_name(filter));
    std::string matches;
    for (const char* sample : {"a.pb", "a.pbi", "a.so"}) {
      GtkFileFilterInfo info = {};
      info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
      info.display_name = sample;
      if (gtk_file_filter_filter(filter, &info)) matches += matches.empty() ? sample : std::string(" ") + sample;
    }
    seen->filterMatches.push_back(matches);
  }
  auto active = std::find(filters.begin(), filters.end(), gtk_file_chooser_get_filter(chooser));
  seen->activeFilter = active == filters.end() ? -1 : int(active - filters.begin());
  seen->nameAtOpening = gtk_entry_get_text(nameEntry(dialog));
  seen->buttons = gui::actionButtons(dialog);
  seen->defaultResponse = gui::defaultResponse(dialog);
}

void typeText(GtkWidget* dialog, const std::string& text) {
  for (unsigned char c : text) gui::pressKey(dialog, gdk_unicode_to_keyval(c));
}

// Does what `answer` says in the shown save dialog: waits until the chooser
// reports the folder, filter and name, then gives the response.
void driveSaveDialog(GtkWidget* dialog, const SaveAnswer& answer, const fs::path& startFolder,
                     DialogSeen* seen) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  recordSettings(dialog, seen);
  ASSERT_TRUE(gui::waitUntil([&] { return !gui::currentFolder(chooser).empty(); }))
      << "the chooser names no folder";
  seen->folder = gui::currentFolder(chooser);

  fs::path folder = answer.folder.empty() ? startFolder : fs::path(answer.folder);
  if (!answer.folder.empty()) {
    gtk_file_chooser_set_current_folder(chooser, answer.folder.c_str());
    ASSERT_TRUE(gui::waitUntil([&] { return gui::currentFolder(chooser) == answer.folder; }));
  }
  GtkFileFilter* filter = gui::filtersOf(chooser).at(answer.filter);
  gtk_file_chooser_set_filter(chooser, filter);
  ASSERT_TRUE(gui::waitUntil([&] { return gtk_file_chooser_get_filter(chooser) == filter; }));

  if (answer.typed) {
    gtk_widget_grab_focus(GTK_WIDGET(nameEntry(dialog)));
    typeText(dialog, answer.name);
  } else {
    gtk_file_chooser_set_current_name(chooser, answer.name.c_str());
  }
  if (answer.response == GTK_RESPONSE_ACCEPT) {
    const std::string expected = (folder / answer.name).string();
    ASSERT_TRUE(gui::waitUntil([&] { return chosenFile(chooser) == expected; }))
        << "chooser reports \"" << chosenFile(chooser) << "\"";
  }
  if (answer.typed)
    gui::pressKey(dialog, GDK_Return);
  else
    gtk_dialog_response(GTK_DIALOG(dialog), answer.response);
}

// Answers the save dialog once it is shown; a dialog that could not be
// answered as asked is cancelled, so that the test goes on to fail.
void answerSaveDialog(const SaveAnswer& answer, const fs::path& startFolder,
                      DialogSeen* seen) {
  gui::whenShown(kDialogTitle, [answer, startFolder, seen](GtkWidget* dialog) {
    driveSaveDialog(dialog, answer, startFolder, seen);
    if (testing::Test::HasFatalFailure())
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  });
}

// --- Watching the message boxes ---------------------------------------------

struct Box {
  std::string title;
  std::string text;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << '"' << box.title << "\" / \"" << box.text << '"';
}

// Closes every "Info" or "Error" box with its OK button while it lives, and
// keeps what each showed.
class BoxWatch {
 public:
  BoxWatch() : source_(g_timeout_add(20, poll, this)) {}
  ~BoxWatch() { g_source_remove(source_); }
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  static std::string labelText(GtkWidget* box) {
    std::string text;
    GList* children = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(box)->vbox));
    for (GList* it = children; it && text.empty(); it = it->next)
      if (GTK_IS_LABEL(it->data)) text = gtk_label_get_text(GTK_LABEL(it->data));
    g_list_free(children);
    return text;
  }

  static gboolean poll(gpointer self) {
    auto* watch = static_cast<BoxWatch*>(self);
    for (const char* title : {"Info", "Error"}) {
      GtkWidget* box = gui::findToplevel(title);
      if (!box || g_object_get_data(G_OBJECT(box), "tolvane-test-seen")) continue;
      g_object_set_data(G_OBJECT(box), "tolvane-test-seen", box);
      watch->boxes_.push_back({title, labelText(box)});
      gtk_button_clicked(GTK_BUTTON(gui::findButton(box, "OK")));
    }
    return TRUE;
  }

  guint source_;
  std::vector<Box> boxes_;
};

// --- The fixture --------------------------------------------------------------

// The real main window, started in a fresh working folder of its own.
class HeaderExporterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvane-export.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    savedCwd_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_TRUE(MainWindow::create());
    // Framed by the window manager, so that it stays where clicks are aimed
    // (on a busy machine that can take a while).
    ASSERT_TRUE(gui::waitUntil([] { return gui::isFramed(MainWindow::window()); }, 30000))
        << "the window manager never took the main window in";
    ASSERT_TRUE(gui::waitUntil([] { return gtk_widget_get_realized(GTK_WIDGET(list().view())); }));
  }

  void TearDown() override {
    MainWindow::destroy();
    fs::current_path(savedCwd_);
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(dir_, ignored))
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  static FunctionList& list() { return MainWindow::functionList(); }

  // Adds the rows, writes their parameters and return types, and ticks the
  // ticked ones by clicking their check boxes.
  void addRows(const std::vector<FunctionRow>& rows) {
    for (const auto& row : rows) {
      list().appendRow(row.name + "\n\n" + row.returnType);
      list().setCellText(list().count() - 1, 1, row.parameters);
    }
    const int first = list().count() - int(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].ticked) gui::clickCheckBox(list(), first + int(i));
  }

  struct Outcome {
    bool result = false;
    std::vector<Box> boxes;
    DialogSeen dialog;
  };

  // Runs the command with the save dialog answered and the boxes closed;
  // the list must be the same afterwards.
  Outcome exportWith(const SaveAnswer& answer) {
    Outcome outcome;
    const auto rowsBefore = list().rows();
    answerSaveDialog(answer, dir_, &outcome.dialog);
    {
      BoxWatch watch;
      outcome.result = HeaderExporter::run();
      outcome.boxes = watch.boxes();
    }
    EXPECT_TRUE(outcome.dialog.shown);
    EXPECT_EQ(list().rows(), rowsBefore) << "the export changed the list";
    return outcome;
  }

  // The bytes of a written include, checked by the language's rules and
  // read back as Tolvane opens it: onto the list's rows as a fresh import
  // gives them, it restores the rows, and exporting those gives its bytes.
  static std::string readBack(const fs::path& file) {
    std::string bytes = readCheckedHeader(file);
    HeaderBuilder::Extras extras;
    extras.soname = ElfTables::soname(MainWindow::pathFieldText());
    extras.declared = list().declaredRows().declared(list().rows());
    testfiles::expectRoundTrip(bytes, list().rows(), extras);
    return bytes;
  }

  // The bytes the builder makes of the window's current path and rows.
  static std::string expectedBytes() {
    return HeaderBuilder::encode(
        HeaderBuilder::build(MainWindow::pathFieldText(), list().rows()));
  }

  fs::path dir_;
  fs::path savedCwd_;
};

const std::vector<FunctionRow> kDemoRows = {{true, "demo_open", "name.s,flags.l", "Long"},
                                            {false, "demo_close", "", "Long"},
                                            {true, "demo_version", "", "String"}};

const Box kInfo{"Info", kInfoText};
const Box kError{"Error", kErrorText};

// --- The tests ------------------------------------------------------------------

TEST_F(HeaderExporterTest, SaveDialogSettings) {
  addRows(kDemoRows);
  Outcome outcome = exportWith({.name = "mylib", .response = GTK_RESPONSE_CANCEL});
  const DialogSeen& seen = outcome.dialog;
  EXPECT_TRUE(seen.modal);
  EXPECT_FALSE(seen.hasParent);
  EXPECT_EQ(seen.action, GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_FALSE(seen.overwriteConfirmation);
  EXPECT_FALSE(seen.selectMultiple);
  EXPECT_EQ(seen.filterNames, (std::vector<std::string>{"PB-File", "PB-Include"}));
  EXPECT_EQ(seen.filterMatches, (std::vector<std::string>{"a.pb", "a.pbi"}));
  EXPECT_EQ(seen.activeFilter, kPbFile);
  EXPECT_EQ(seen.nameAtOpening, "") << "no name is suggested";
  EXPECT_EQ(fs::path(seen.folder), dir_) << "opens in the working folder";
  using Button = std::pair<std::string, gint>;
  EXPECT_EQ(seen.buttons, (std::vector<Button>{{GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL},
                                               {GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT}}));
  EXPECT_EQ(seen.defaultResponse, GTK_RESPONSE_ACCEPT);
}

// Cancel, Escape and closing the dialog end the command, even with a name
// typed: no file, no box.
TEST_F(HeaderExporterTest, ACancelledDialogWritesNothing) {
  addRows(kDemoRows);
  Outcome outcome = exportWith({.name = "mylib", .filter = kPbInclude,
                                .response = GTK_RESPONSE_CANCEL});
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.boxes.empty());

  const std::function<void(GtkWidget*)> endings[] = {
      [](GtkWidget* dialog) { gui::pressKey(dialog, GDK_Escape); },
      [](GtkWidget* dialog) {  // what the window manager's close button sends
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
        gtk_main_do_event(event);
        gdk_event_free(event);
      },
  };
  for (const auto& end : endings) {
    gui::whenShown(kDialogTitle, [&end](GtkWidget* dialog) {
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "mylib");
      end(dialog);
    });
    BoxWatch watch;
    EXPECT_FALSE(HeaderExporter::run());
    EXPECT_TRUE(watch.boxes().empty());
  }
  EXPECT_TRUE(entries(dir_).empty());
}

// The whole way a person goes: ticks clicked, the Export button clicked,
// the name typed and Return pressed, the "Info" box closed.
TEST_F(HeaderExporterTest, ExportButtonWritesTheHeaderOfTheTickedRows) {
  MainWindow::setPathField(kDemoPath);
  addRows(kDemoRows);
  MainWindow::applyEnableRule();
  GtkWidget* button = MainWindow::control(MainWindow::Control::Export);
  ASSERT_TRUE(gtk_widget_is_sensitive(button));

  DialogSeen seen;
  answerSaveDialog({.name = "mylib", .typed = true}, dir_, &seen);
  BoxWatch watch;
  gui::clickButton(button);
  ASSERT_TRUE(gui::runPassesUntil([&] { return !watch.boxes().empty(); }, 20000));
  EXPECT_EQ(watch.boxes(), std::vector<Box>{kInfo});

  EXPECT_EQ(entries(dir_), std::vector<std::string>{"mylib.pb"});
  std::string bytes = readBack(dir_ / "mylib.pb");
  EXPECT_EQ(bytes, expectedBytes());
  EXPECT_EQ(bytes.size(), 436u) << "the worked example";
}

// The name typed and Return pressed, or "Save" clicked: one response, the
// file written, and nothing of the button's activation left.
TEST_F(HeaderExporterTest, ATypedNameIsAcceptedByReturnAndByClickWithNothingLeftBehind) {
  MainWindow::setPathField(kDemoPath);
  addRows(kDemoRows);
  struct Case {
    gui::AcceptBy how;
    const char* typed;
  } const cases[] = {{gui::AcceptBy::Return, "returned"}, {gui::AcceptBy::Click, "clicked"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    gui::AcceptSeen seen;
    gui::whenShown(kDialogTitle, [&](GtkWidget* dialog) {
      gui::watchAccept(dialog, &seen);
      gui::acceptTypedName(dialog, (dir_ / c.typed).string(), c.how);
    });
    BoxWatch watch;
    EXPECT_TRUE(HeaderExporter::run());
    EXPECT_EQ(watch.boxes(), std::vector<Box>{kInfo});
    EXPECT_EQ(readBack(dir_ / (std::string(c.typed) + ".pb")), expectedBytes());
    EXPECT_EQ(seen.responses, std::vector<gint>{GTK_RESPONSE_ACCEPT});
    // Return or the click only starts the chooser's check of the name; the
    // chooser then activates the button itself, which gives the response.
    EXPECT_GE(seen.activations, 1);
    EXPECT_EQ(seen.clicks, 2);
    EXPECT_FALSE(seen.leftPending) << "an activation left a timeout, a press or a grab";
    EXPECT_FALSE(gtk_grab_get_current());
  }
}

TEST_F(HeaderExporterTest, TheFilterOrTheTypedExtensionNamesTheFile) {
  MainWindow::setPathField(kDemoPath);
  addRows(kDemoRows);
  struct Case {
    const char* typed;
    int filter;
    const char* written;
  } const cases[] = {
      {"mylib", kPbFile, "mylib.pb"},
      {"mylib", kPbInclude, "mylib.pbi"},
      {"other.PB", kPbInclude, "other.PB"},
      {"other.h", kPbInclude, "other.h.pbi"},
  };
  for (const auto& c : cases) {
    Outcome outcome = exportWith({.name = c.typed, .filter = c.filter});
    EXPECT_TRUE(outcome.result) << c.typed;
    EXPECT_EQ(outcome.boxes, std::vector<Box>{kInfo}) << c.typed;
    EXPECT_EQ(readBack(dir_ / c.written), expectedBytes()) << c.written;
  }
  EXPECT_EQ(entries(dir_),
            (std::vector<std::string>{"mylib.pb", "mylib.pbi", "other.PB", "other.h.pbi"}));
}

// Typed with or without its extension, an existing file is emptied and
// rewritten without a question, and no byte of the old content remains.
TEST_F(HeaderExporterTest, AnExistingFileIsReplacedWithoutAQuestion) {
  MainWindow::setPathField(kDemoPath);
  addRows(kDemoRows);
  for (const char* typed : {"mylib", "mylib.pb"}) {
    writeFile(dir_ / "mylib.pb", std::string(10000, 'x'));
    Outcome outcome = exportWith({.name = typed});
    EXPECT_TRUE(outcome.result) << typed;
    EXPECT_EQ(outcome.boxes, std::vector<Box>{kInfo}) << typed;
    EXPECT_EQ(readBack(dir_ / "mylib.pb"), expectedBytes()) << typed;
  }
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"mylib.pb"});
}

TEST_F(HeaderExporterTest, NoTickedRowWritesTheLibraryBlockAlone) {
  MainWindow::setPathField(kDemoPath);
  std::vector<FunctionRow> rows = kDemoRows;
  for (auto& row : rows) row.ticked = false;
  addRows(rows);
  Outcome outcome = exportWith({.name = "empty"});
  EXPECT_TRUE(outcome.result);
  EXPECT_EQ(outcome.boxes, std::vector<Box>{kInfo});
  std::string bytes = readBack(dir_ / "empty.pb");
  EXPECT_EQ(bytes.size(), 196u);
  EXPECT_EQ(bytes, HeaderBuilder::encode(HeaderBuilder::build(kDemoPath, {})));
  EXPECT_EQ(bytes.substr(0, 2), "\r\n");
}

// The stem and the OpenLibrary path come from the path field, whatever the
// output file is called; a path field that is not UTF-8 keeps its bytes.
TEST_F(HeaderExporterTest, TheLibraryComesFromThePathFieldNotTheOutputName) {
  addRows({{true, "f", "", "Long"}});
  struct Case {
    std::string path;
    std::string openLine;
  } const cases[] = {
      {"/opt/libs/libreal.so.3",
       "hLib_libreal = OpenLibrary (#PB_Any,\"/opt/libs/libreal.so.3\")\r\n"},
      {"/opt/caf\xC3\xA9/libx.so", "hLib_libx = OpenLibrary (#PB_Any,\"/opt/caf\xE9/libx.so\")\r\n"},
      {"/opt/caf\xE9/libx.so", "hLib_libx = OpenLibrary (#PB_Any,\"/opt/caf\xE9/libx.so\")\r\n"},
      {"/opt/\xE2\x82\xAC/libx.so", "hLib_libx = OpenLibrary (#PB_Any,\"/opt//libx.so\")\r\n"},
  };
  for (const auto& c : cases) {
    MainWindow::setPathField(c.path);
    Outcome outcome = exportWith({.name = "libother"});
    EXPECT_TRUE(outcome.result);
    std::string bytes = readBack(dir_ / "libother.pb");
    EXPECT_NE(bytes.find(c.openLine), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find("libother"), std::string::npos);
  }
}

// The library's own name read from the library the path field names, and
// what the headers declared of the rows as the list keeps it: the file has
// the second OpenLibrary, the comments and the header block.
TEST_F(HeaderExporterTest, TheLibrarysOwnNameAndTheKeptDeclarationsReachTheFile) {
  const std::string libz = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!fs::exists(libz)) GTEST_SKIP() << "no " << libz;
  MainWindow::setPathField(libz);
  addRows({{true, "crc32", "crc.i,*buf,len.l", "Integer"}, {true, "adler32", "", "Long"}});
  auto zlib = std::make_shared<CDeclarations::Declarations>();
  zlib->header = "/usr/include/zlib.h";
  zlib->functions["crc32"].declaration = "uLong crc32(uLong crc, const Bytef *buf, uInt len)";
  list().declaredRows().add(zlib, {{0, DeclaredRows::Binding::Prototype}});

  Outcome outcome = exportWith({.name = "zlib"});
  EXPECT_TRUE(outcome.result);
  std::string bytes = readBack(dir_ / "zlib.pb");
  for (const char* line :
       {"; From the C header /usr/include/zlib.h\r\n",
        "\r\n; uLong crc32(uLong crc, const Bytef *buf, uInt len)\r\n"
        "PrototypeC.I proto_crc32(crc.i,*buf,len.l)\r\nPrototypeC.L proto_adler32()\r\n",
        "\r\nhLib_libz = OpenLibrary (#PB_Any,\"/usr/lib/x86_64-linux-gnu/libz.so.1\")\r\n"
        "If Not hLib_libz : hLib_libz = OpenLibrary (#PB_Any,\"libz.so.1\") : EndIf\r\n"
        "If Not hLib_libz\r\n"
        "   Debug \"Error. Lib wasn't found in line \"+Str (#PB_Compiler_Line-3)\r\n",
        "\r\nGlobal crc32.proto_crc32 = GetFunction (hLib_libz,\"crc32\")\r\n"})
    EXPECT_NE(bytes.find(line), std::string::npos) << line << "\nin:\n" << bytes;
  EXPECT_EQ(bytes.find("; From the C header"), 0u) << "the block comes first";
}

// Names the file cannot be opened under: "Error", nothing created or
// changed in the folder, the list as it was.
TEST_F(HeaderExporterTest, AFileThatCannotBeOpenedIsReported) {
  MainWindow::setPathField(kDemoPath);
  addRows(kDemoRows);
  writeFile(dir_ / "regular", "keep");
  fs::create_symlink("regular/inner.pb", dir_ / "below.pb");  // ENOTDIR on open
  fs::create_directory(dir_ / "folder.pb");                   // EISDIR on open
  fs::create_directory(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = geteuid() == 0;  // folder permissions do not stop root

  struct Case {
    const char* what;
    SaveAnswer answer;
  } const cases[] = {
      {"a name below a regular file", {.name = "below"}},
      {"an existing folder's name", {.name = "folder"}},
      {"a folder without write permission", {.name = "out", .folder = (dir_ / "locked").string()}},
  };
  const auto before = entries(dir_);
  for (const auto& c : cases) {
    if (root && c.answer.folder == (dir_ / "locked").string()) {
      std::cout << "skipped as root: " << c.what << "\n";
      continue;
    }
    Outcome outcome = exportWith(c.answer);
    EXPECT_FALSE(outcome.result) << c.what;
    EXPECT_EQ(outcome.boxes, std::vector<Box>{kError}) << c.what;
  }
  EXPECT_EQ(entries(dir_), before);
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.pb"));
  EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
  EXPECT_EQ(readFile(dir_ / "regular"), "keep");
}

// Opened fine, then the write fails: a file-size limit cuts a large header
// short. "Error", the command reports false, a new file is not left behind
// and an existing one keeps its bytes.
TEST_F(HeaderExporterTest, AWriteCutShortByTheFileSizeLimitIsReported) {
  MainWindow::setPathField(kDemoPath);
  addRows({{true, "big", std::string(20000, 'p'), "Long"}});
  const std::string old = "; the header exported before\r\n";
  writeFile(dir_ / "existing.pb", old);
  FileSizeLimit limit(4096);
  ASSERT_TRUE(limit.ok());
  for (const char* name : {"limited", "existing"}) {
    Outcome outcome = exportWith({.name = name});
    EXPECT_FALSE(outcome.result) << name;
    EXPECT_EQ(outcome.boxes, std::vector<Box>{kError}) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "limited.pb"));
  EXPECT_EQ(readFile(dir_ / "existing.pb"), old);
}

// A name that stands for something other than a regular file: "Error", and
// not a byte reaches it. The header is larger than a pipe holds, so a write
// into the FIFO with a reader would freeze the window, and a FIFO without one
// would freeze it in the open already.
TEST_F(HeaderExporterTest, ATargetThatIsNotARegularFileIsReported) {
  MainWindow::setPathField(kDemoPath);
  addRows({{true, "big", std::string(100000, 'p'), "Long"}});
  ASSERT_EQ(mkfifo((dir_ / "lonely.pb").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir_ / "read.pb").c_str(), 0644), 0);
  UniqueFd reader(open((dir_ / "read.pb").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  fs::create_symlink("/dev/null", dir_ / "null.pb");
  fs::create_symlink("/dev/full", dir_ / "full.pb");

  for (const char* name : {"lonely", "read", "null", "full"}) {
    Outcome outcome = exportWith({.name = name});
    EXPECT_FALSE(outcome.result) << name;
    EXPECT_EQ(outcome.boxes, std::vector<Box>{kError}) << name;
  }
  char byte;
  EXPECT_LE(read(reader.get(), &byte, 1), 0) << "bytes reached the FIFO";
  EXPECT_EQ(fs::status(dir_ / "lonely.pb").type(), fs::file_type::fifo);
}

}  // namespace
