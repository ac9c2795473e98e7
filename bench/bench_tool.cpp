// The in-process figures of the benchmark, one measurement per run, printed
// as key=value lines for bench/run_bench.py:
//   tolvane_bench readelf LIB     readelf alone: LC_ALL=C readelf -s -W LIB >/dev/null
//   tolvane_bench pipe LIB        readelf into a pipe that is read and dropped
//   tolvane_bench rows LIB        the rows the import makes of LIB
//   tolvane_bench import LIB      path field to list painted, in the real main
//                                 window; memory above the empty list
//   tolvane_bench import-parts LIB  where that time goes: readelf into a pipe,
//                                 the import's reader to its rows, the view
//                                 laid out ahead, the rows handed to the
//                                 list, the list painted; each also as the
//                                 CPU time of this process (all threads,
//                                 *_cpu_ms) and of readelf (*_readelf_cpu_ms)
//   tolvane_bench reimport N LIB  N imports of LIB into one window, the
//                                 resident set after each
//   tolvane_bench clear N LIB     FunctionList::clear of N shown rows
//   tolvane_bench export N LIB    N ticked rows read, built, encoded, written
//   tolvane_bench search N LIB    the list's search over N rows: one key typed
//                                 onto a text that no name holds (the step),
//                                 that text typed into the empty box (a pass
//                                 over every row), Down to the next row found
//   tolvane_bench tick N S LIB    Space over S selected rows of N, until the
//                                 list is painted
//   tolvane_bench header LIB H    CHeaderFill::fill of LIB's rows from the C
//                                 header H, twice in one process; the
//                                 resident set before and after each
//   tolvane_bench header-window LIB H  the rest of the ".h" command once LIB
//                                 is imported into the real main window and
//                                 H read: the changes written into the list,
//                                 the list painted, and the time from the
//                                 reader's last byte read to the painted list
//   tolvane_bench clang-syntax LIB H  clang -fsyntax-only on H with the flags
//                                 the fill gives clang, spawn to exit
// LIB names the rows for clear, export and search: its function names,
// repeated until there are N. Needs an X display (run under scripts/run-in-x),
// except for readelf, pipe, header and clang-syntax.
#include "app/event_wait.hpp"
#include "app/fill_from_c_header_command.hpp"
#include "app/list/declared_rows.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "app/toolkit_owners.hpp"
#include "cheader/c_header_fill.hpp"
#include "cheader/package_flags.hpp"
#include "export/header_builder.hpp"
#include "export/header_file.hpp"
#include "import/listing_reader.hpp"
#include "import/name_forecast.hpp"
#include "import/readelf_lister.hpp"
#include "import/elf_tables.hpp"
#include "import/symbol_importer.hpp"
#include "util/child_process.hpp"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

using Clock = std::chrono::steady_clock;

// When the program's code last started a child: the bench is linked with
// -Wl,--wrap=posix_spawnp, so that the import's figure can be timed from
// readelf's start, as its yardstick is.
std::atomic<Clock::rep> lastSpawn{0};

extern "C" int __real_posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                                   const posix_spawnattr_t*, char* const[], char* const[]);

extern "C" int __wrap_posix_spawnp(pid_t* pid, const char* file,
                                   const posix_spawn_file_actions_t* actions,
                                   const posix_spawnattr_t* attributes, char* const argv[],
                                   char* const envp[]) {
  lastSpawn = Clock::now().time_since_epoch().count();
  return __real_posix_spawnp(pid, file, actions, attributes, argv, envp);
}

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* key, double value) { std::printf("%s=%.3f\n", key, value); }

// The CPU time of this process so far, every thread of it (those ended
// included), user and system, in ms.
double ownCpuMs() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return used.tv_sec * 1e3 + used.tv_nsec * 1e-6;
}

// The CPU time of this process's children that have been reaped, in ms.
double childrenCpuMs() {
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall clock and CPU from one moment on, for the parts of an import.
struct Span {
  Clock::time_point start = Clock::now();
  double cpu = ownCpuMs();
  double children = childrenCpuMs();

  // Prints `name`_ms, `name`_cpu_ms and, when asked, `name`_readelf_cpu_ms.
  void print(const std::string& name, bool readelf = false) const {
    double ms = msSince(start), ownMs = ownCpuMs() - cpu, childMs = childrenCpuMs() - children;
    ::print((name + "_ms").c_str(), ms);
    ::print((name + "_cpu_ms").c_str(), ownMs);
    if (readelf) ::print((name + "_readelf_cpu_ms").c_str(), childMs);
  }
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tolvane_bench: %s\n", why.c_str());
  std::exit(2);
}

void onWatchdog(int) {
  const char message[] = "tolvane_bench: watchdog fired\n";
  (void)!write(2, message, sizeof message - 1);
  _exit(3);
}

// --- readelf alone -------------------------------------------------------

// Runs `args` (found on PATH) with `envp`, its output (and, when
// `quietErrors`, its error output) into /dev/null; the time from spawn to
// exit. A program that cannot start or fails ends the bench.
double timeRun(std::vector<std::string> args, char** envp, bool quietErrors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quietErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0)
    fail(args[0] + " could not be started");
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = msSince(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " failed on " + args.back());
  return ms;
}

double timeReadelf(const std::string& lib) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
  env.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  return timeRun({"readelf", "-s", "-W", lib}, envp.data(), false);
}

// readelf with its output on a pipe that is read and dropped, as the import
// reads it (ChildProcess::readOutput, which lets a short read's rest gather)
// but without parsing.
double timeReadelfIntoPipe(const std::string& lib) {
  auto start = Clock::now();
  auto child = ChildProcess::startWithOutputPipe({"readelf", "-s", "-W", "--", lib},
                                                 {{"LC_ALL", "C"}});
  if (!child) fail("readelf could not be started");
  ChildProcess::readOutput(*child, [](std::string_view) {});
  return msSince(start);
}

// --- Memory ----------------------------------------------------------------

// The resident set as the system sees it.
double residentAsIs() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Bytes the allocator has handed out and not got back.
double heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// Resident set after giving free heap pages back, so that only live data counts.
double residentBytes() {
  malloc_trim(0);
  return residentAsIs();
}

double peakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

// --- The header command ----------------------------------------------------

// LIB's rows as an import leaves them: every function, as imported.
std::vector<FunctionRow> importedRows(const std::string& lib) {
  std::vector<FunctionRow> rows;
  ReadelfLister::listFunctions(lib, [&](std::string_view name) {
    rows.push_back({true, std::string(name), "", std::string(kImportedReturnType)});
  });
  if (rows.empty()) fail("no functions in " + lib);
  return rows;
}

int runHeader(const std::string& lib, const std::string& header) {
  std::vector<FunctionRow> rows = importedRows(lib);
  double before = residentBytes();
  auto start = Clock::now();
  CHeaderFill::Filling first = CHeaderFill::fill(rows, lib, header);
  double firstMs = msSince(start);
  if (!first.filled) fail(first.message);
  // As the fill leaves it, untrimmed: what the user's program keeps.
  double afterFirst = residentAsIs();
  // The list keeps one reading of a header for its rows: a second reading
  // takes the first one's place.
  first.declarations.reset();
  start = Clock::now();
  CHeaderFill::Filling second = CHeaderFill::fill(rows, lib, header);
  double secondMs = msSince(start);
  double afterSecond = residentAsIs();
  if (second.changes != first.changes) fail("the second fill differs from the first");
  print("fill_ms", firstMs);
  print("refill_ms", secondMs);
  print("rows", double(rows.size()));
  print("filled", double(first.changes.size()));
  print("rss_first_mb", (afterFirst - before) / 1048576.0);
  print("rss_back_mb", (afterSecond - afterFirst) / 1048576.0);
  print("peak_rss_mb", peakResidentBytes() / 1048576.0);
  return 0;
}

// The yardstick: clang itself on the header, with the arguments the reader
// gives libclang (clang finds its own resource folder).
int runClangSyntax(const std::string& lib, const std::string& header) {
  std::optional<PackageFlags::Package> package =
      PackageFlags::find(PackageFlags::linkName(lib));
  std::string folder = header.substr(0, header.rfind('/'));
  std::vector<std::string> args = {"clang-14", "-fsyntax-only", "-x", "c", "-ferror-limit=0",
                                   "-I" + folder};
  if (package) args.insert(args.end(), package->cflags.begin(), package->cflags.end());
  args.push_back(header);
  double ms = timeRun(args, environ, true);
  print("clang_ms", ms);
  return 0;
}

// --- The main window -------------------------------------------------------

struct Painting {
  int binExposes = 0;  // exposes of the tree view's row area handled so far
};
Painting painting;

gboolean onViewExposed(GtkWidget* view, GdkEventExpose* event, gpointer) {
  if (event->window == gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view))) ++painting.binExposes;
  return FALSE;
}

gboolean wake(gpointer) { return TRUE; }

// Runs passes of the main window's loop, as the program does, until `done`.
void runPassesUntil(const std::function<bool()>& done) {
  guint ticker = g_timeout_add(5, wake, nullptr);
  while (!done())
    if (!MainWindow::runPass()) fail("the main window was closed");
  g_source_remove(ticker);
}

// Everything drawn has reached the server and the server has drawn it.
void roundTrip() {
  gdk_window_process_all_updates();
  gdk_display_sync(gdk_display_get_default());
}

// Runs the loop until the rows' area has been painted once more, then waits
// until the server has drawn it.
void runUntilListPainted() {
  int before = painting.binExposes;
  runPassesUntil([&] { return painting.binExposes > before; });
  roundTrip();
}

FunctionList& openMainWindow() {
  if (!MainWindow::create()) fail("the main window could not be created");
  FunctionList& list = MainWindow::functionList();
  // Ahead of the view's own handler, which stops the emission; the painting
  // follows within the same dispatch, before the loop looks at the count.
  g_signal_connect(list.view(), "expose-event", G_CALLBACK(onViewExposed), nullptr);
  GtkWidget* window = MainWindow::window();
  runPassesUntil([&] {
    return gtk_widget_get_mapped(window) && window->window &&
           !(gdk_window_get_state(window->window) & GDK_WINDOW_STATE_WITHDRAWN) &&
           painting.binExposes > 0;
  });
  // Settle: whatever start-up still had queued is done before timing.
  EventWait::processPending();
  roundTrip();
  return list;
}

// --- Rows for clear and export ---------------------------------------------

std::vector<std::string> rowTexts(const std::string& lib, int count) {
  std::vector<std::string> names;
  if (!ReadelfLister::listFunctions(lib, [&](std::string_view name) { names.emplace_back(name); }))
    fail("readelf could not be started");
  if (names.empty()) fail("no functions in " + lib);
  std::vector<std::string> texts;
  texts.reserve(count);
  for (int i = 0; i < count; ++i) texts.push_back(names[i % names.size()] + "\n\nLong");
  return texts;
}

// --- The figures -------------------------------------------------------------

int runImport(const std::string& lib) {
  FunctionList& list = openMainWindow();
  double heapBefore = heapInUse();
  double residentBefore = residentBytes();
  double peakBefore = peakResidentBytes();

  auto start = Clock::now();
  lastSpawn = 0;
  MainWindow::setPathField(lib);
  SymbolImporter::importFromPathField();
  double importMs = msSince(start);
  MainWindow::applyEnableRule();
  runUntilListPainted();
  double totalMs = msSince(start);
  if (lastSpawn == 0) fail("the import started no readelf");
  double beforeReadelfMs =
      std::chrono::duration<double, std::milli>(Clock::duration(lastSpawn.load()) -
                                                start.time_since_epoch())
          .count();

  int rows = list.count();
  if (rows == 0) fail("the import gave no rows");
  double heapAfter = heapInUse();
  double residentAfter = residentBytes();
  print("import_ms", totalMs - beforeReadelfMs);
  print("before_readelf_ms", beforeReadelfMs);
  print("import_call_ms", importMs);
  print("rows", rows);
  print("heap_per_row", (heapAfter - heapBefore) / rows);
  print("rss_per_row", (residentAfter - residentBefore) / rows);
  print("peak_rss_mb", peakResidentBytes() / 1048576.0);
  print("empty_peak_rss_mb", peakBefore / 1048576.0);
  print("empty_rss_mb", residentBefore / 1048576.0);
  MainWindow::destroy();
  return 0;
}

// Where an import's time goes, piece by piece on this thread: readelf into
// a pipe; the import's own reader (readelf, reading and parsing on its
// thread, the rows made) from its start to the rows handed over; the view
// laid out for that many rows ahead; the rows handed to the list; the list
// painted. In the import the reader and the layout overlap.
int runImportParts(const std::string& lib) {
  FunctionList& list = openMainWindow();
  Span pipe;
  timeReadelfIntoPipe(lib);
  pipe.print("pipe", true);

  list.clear();
  struct stat status;
  if (stat(lib.c_str(), &status) != 0) fail("no " + lib);
  Span reading;
  ListingReader reader(lib, NameForecast::bytesOnDisk(status));
  if (reader.end() != ListingReader::End::Listed) fail("readelf did not list " + lib);
  std::vector<FunctionRow> rows = reader.takeRows();
  reading.print("reader", true);

  Span ahead;
  list.layOutAhead(static_cast<int>(rows.size()));
  ahead.print("ahead");
  Span fill;
  list.appendPlainRows(std::move(rows));
  fill.print("fill");
  Span paint;
  MainWindow::applyEnableRule();
  runUntilListPainted();
  paint.print("paint");
  MainWindow::destroy();
  return 0;
}

int runHeaderWindow(const std::string& lib, const std::string& header) {
  FunctionList& list = openMainWindow();
  MainWindow::setPathField(lib);
  SymbolImporter::importFromPathField();
  runUntilListPainted();
  CHeaderFill::Filling filling = CHeaderFill::fill(list.rows(), lib, header);
  if (!filling.filled) fail(filling.message);
  auto applyStart = Clock::now();
  // As the ".h" command writes them: the rows' texts, and what the header
  // declares kept for the export.
  FillFromCHeader::fill(list, filling);
  print("apply_ms", msSince(applyStart));
  auto paintStart = Clock::now();
  runUntilListPainted();
  print("paint_ms", msSince(paintStart));
  if (!filling.answered) fail("the fill tells no answer's end");
  // Decoding the answer's rest, the rows' changes, the changes written and
  // painted.
  print("answer_to_painted_ms", msSince(*filling.answered));
  print("answer_to_filled_ms",
        std::chrono::duration<double, std::milli>(applyStart - *filling.answered).count());
  MainWindow::destroy();
  return 0;
}

// Imports `lib` `count` times into one window, as a user who opens the same
// library again and again; the resident set (as is, not trimmed) after each
// import has been painted.
int runReimport(int count, const std::string& lib) {
  FunctionList& list = openMainWindow();
  for (int i = 1; i <= count; ++i) {
    MainWindow::setPathField(lib);
    SymbolImporter::importFromPathField();
    MainWindow::applyEnableRule();
    runUntilListPainted();
    if (list.count() == 0) fail("the import gave no rows");
    std::printf("rss_mb_%d=%.3f\n", i, residentAsIs() / 1048576.0);
  }
  MainWindow::destroy();
  return 0;
}

// --- Opening an include ----------------------------------------------------------

// When the "Info" box that ends the opening of an include was shown, and
// the processor time used by then; the box is answered at once.
Clock::time_point infoShown;
double infoShownCpuMs = 0;

// Processor time (user and system) of this process and of its children
// waited for, readelf among them, in milliseconds.
double cpuMsWithChildren() { return ownCpuMs() + childrenCpuMs(); }

gboolean closeInfo(gpointer box) {
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(box));
  return G_SOURCE_REMOVE;
}

gboolean onShown(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* widget = G_OBJECT(g_value_get_object(&values[0]));
  if (GTK_IS_DIALOG(widget) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(widget)), "Info") == 0) {
    infoShown = Clock::now();
    infoShownCpuMs = cpuMsWithChildren();
    g_idle_add(closeInfo, widget);
  }
  return TRUE;
}

// The import of `lib` until its rows are painted, against the opening of
// an include that binds every function of it (written beforehand, as the
// export writes it) until the "Info" box that ends it is shown, the rows
// painted before it; in turns, in one window.
int runReopen(const std::string& lib) {
  std::vector<FunctionRow> rows = importedRows(lib);
  char folder[] = "/tmp/tolvane-bench-reopen.XXXXXX";
  if (!mkdtemp(folder)) fail("no temporary folder");
  const std::string include = std::string(folder) + "/all.pb";
  if (!HeaderFile::write(include, HeaderBuilder::encode(HeaderBuilder::build(lib, rows))))
    fail("the include could not be written");

  FunctionList& list = openMainWindow();
  g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, onShown, nullptr,
                             nullptr);
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    double cpuStart = cpuMsWithChildren();
    MainWindow::setPathField(lib);
    SymbolImporter::importFromPathField();
    MainWindow::applyEnableRule();
    runUntilListPainted();
    double importMs = msSince(start);
    double importCpuMs = cpuMsWithChildren() - cpuStart;

    infoShown = {};
    start = Clock::now();
    cpuStart = cpuMsWithChildren();
    MainWindow::openChosen(include);
    double openMs = std::chrono::duration<double, std::milli>(infoShown - start).count();
    double openCpuMs = infoShownCpuMs - cpuStart;
    if (infoShown == Clock::time_point{}) fail("the opening showed no Info box");
    if (list.count() != int(rows.size()) || !list.isTicked(list.count() - 1))
      fail("the opening restored not every row");
    MainWindow::applyEnableRule();
    roundTrip();
    if (round == 0) continue;  // the first turn warms the caches
    std::printf("reopen_import_ms_%d=%.3f\nreopen_open_ms_%d=%.3f\n", round, importMs, round,
                openMs);
    std::printf("reopen_import_cpu_ms_%d=%.3f\nreopen_open_cpu_ms_%d=%.3f\n", round, importCpuMs,
                round, openCpuMs);
  }
  print("reopen_rows", double(rows.size()));
  MainWindow::destroy();
  unlink(include.c_str());
  rmdir(folder);
  return 0;
}

int runClear(int count, const std::string& lib) {
  std::vector<std::string> texts = rowTexts(lib, count);
  FunctionList& list = openMainWindow();
  list.appendRows(texts);
  runUntilListPainted();
  // A selected row, as after a user's edits; one in sight, so that its
  // selection is painted.
  GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(list.view()), path);
  gtk_tree_path_free(path);
  runUntilListPainted();

  auto start = Clock::now();
  list.clear();
  double clearMs = msSince(start);
  MainWindow::applyEnableRule();
  runUntilListPainted();
  double paintedMs = msSince(start);
  if (list.count() != 0) fail("rows left after clear");
  print("clear_ms", clearMs);
  print("clear_painted_ms", paintedMs);
  MainWindow::destroy();
  return 0;
}

// The export of `count` ticked rows filled from `header`: the library's
// rows repeated, each one the header declares bound with its comment and
// the header block; and what the list keeps of the header for that (heap in
// use with the declarations alone held, against before the fill).
int runExportWithHeader(int count, const std::string& lib, const std::string& header) {
  std::vector<FunctionRow> rows = importedRows(lib);
  double heapBefore = heapInUse();
  std::shared_ptr<const CDeclarations::Declarations> declarations;
  {
    CHeaderFill::Filling filling = CHeaderFill::fill(rows, lib, header);
    if (!filling.filled || !filling.declarations) fail("the header filled nothing: " + filling.message);
    CHeaderFill::apply(filling, rows);
    declarations = filling.declarations;
  }
  malloc_trim(0);
  double keptBytes = heapInUse() - heapBefore;

  std::vector<FunctionRow> ticked;
  ticked.reserve(count);
  for (int i = 0; i < count; ++i) ticked.push_back(rows[i % rows.size()]);
  HeaderBuilder::Extras extras;
  extras.soname = ElfTables::soname(lib);
  // As the list keeps the header for its rows and the export asks for them.
  DeclaredRows kept;
  std::vector<DeclaredRows::Row> every(ticked.size());
  for (std::size_t i = 0; i < every.size(); ++i) every[i].row = int(i);
  kept.add(declarations, every);
  extras.declared = kept.declared(ticked);
  auto buildStart = Clock::now();
  std::string text = HeaderBuilder::build(lib, ticked, extras);
  double buildMs = msSince(buildStart);
  auto encodeStart = Clock::now();
  std::string bytes = HeaderBuilder::encode(std::move(text));
  double encodeMs = msSince(encodeStart);
  print("export_header_ms", buildMs + encodeMs);
  print("export_header_build_ms", buildMs);
  print("export_header_encode_ms", encodeMs);
  print("export_header_declared", double(extras.declared.size()));
  print("export_header_bytes", double(bytes.size()));
  print("kept_mb", keptBytes / 1048576.0);
  return 0;
}

int runExport(int count, const std::string& lib) {
  std::vector<std::string> texts = rowTexts(lib, count);
  FunctionList& list = openMainWindow();
  list.appendRows(texts);
  MainWindow::setPathField(lib);
  runUntilListPainted();
  char fileName[] = "/tmp/tolvane-bench-XXXXXX";
  int fd = mkstemp(fileName);
  if (fd < 0) fail("no file in /tmp");
  close(fd);

  // What the Export command does once the save dialog has given a name:
  // rows read in place, header built, encoded, written. Only a click ticks a
  // row, so the builder gets a ticked copy of the rows, made untimed; reading
  // them costs the same ticked or not.
  auto rowsStart = Clock::now();
  const std::vector<FunctionRow>& listed = MainWindow::functionList().rows();
  double rowsMs = msSince(rowsStart);
  std::vector<FunctionRow> rows = listed;
  for (FunctionRow& row : rows) row.ticked = true;
  auto buildStart = Clock::now();
  std::string text = HeaderBuilder::build(MainWindow::pathFieldText(), rows);
  double buildMs = msSince(buildStart);
  auto encodeStart = Clock::now();
  std::string bytes = HeaderBuilder::encode(std::move(text));
  double encodeMs = msSince(encodeStart);
  auto writeStart = Clock::now();
  bool written = HeaderFile::write(fileName, bytes);
  double writeMs = msSince(writeStart);
  double totalMs = rowsMs + buildMs + encodeMs + writeMs;
  unlink(fileName);
  if (!written) fail("the header could not be written");
  print("export_ms", totalMs);
  print("export_rows_ms", rowsMs);
  print("export_build_ms", buildMs);
  print("export_encode_ms", encodeMs);
  print("export_write_ms", writeMs);
  print("export_bytes", double(bytes.size()));
  MainWindow::destroy();
  return 0;
}

// The entry of the shown search window: the only other shown window.
GtkWidget* searchEntry() {
  GtkWidget* entry = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it && !entry; it = it->next) {
    GtkWidget* window = GTK_WIDGET(it->data);
    if (window == MainWindow::window() || !gtk_widget_get_visible(window)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));        // a frame
    child = child ? gtk_bin_get_child(GTK_BIN(child)) : nullptr;  // a box
    GList* parts = child ? gtk_container_get_children(GTK_CONTAINER(child)) : nullptr;
    for (GList* p = parts; p && !entry; p = p->next)
      if (GTK_IS_ENTRY(p->data)) entry = GTK_WIDGET(p->data);
    g_list_free(parts);
  }
  g_list_free(windows);
  return entry;
}

// A key press sent to the list as the server would send it.
void sendKey(FunctionList& list, guint keyval) {
  GdkEventPtr event(gdk_event_new(GDK_KEY_PRESS));
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(list.view()))));
  event->key.keyval = keyval;
  event->key.time = GDK_CURRENT_TIME;
  gtk_widget_event(GTK_WIDGET(list.view()), event.get());
}

// The list's search over `count` rows: a text that no name holds typed
// into an empty box (every row tried), one more key on it (the step: only
// the rows found for the text before are tried), and, on a text that many
// names hold, Down to the next row found (the view's own cursor move).
int runSearch(int count, const std::string& lib) {
  std::vector<std::string> texts = rowTexts(lib, count);
  FunctionList& list = openMainWindow();
  list.appendRows(texts);
  runUntilListPainted();
  list.startSearch();
  GtkWidget* entry = searchEntry();
  if (!list.searching() || !entry) fail("the search did not start");
  const char typed[] = "no such function nam";  // no name holds a space
  auto firstStart = Clock::now();
  gtk_entry_set_text(GTK_ENTRY(entry), typed);
  double firstMs = msSince(firstStart);
  EventWait::processPending();
  roundTrip();

  // Typed at the end of the text, where the entry's cursor is for a person.
  gint end = static_cast<gint>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(entry)), -1));
  auto start = Clock::now();
  gtk_editable_insert_text(GTK_EDITABLE(entry), "e", 1, &end);
  double searchMs = msSince(start);
  if (list.selectedIndex() != -1) fail("the search found a row");
  if (std::string(gtk_entry_get_text(GTK_ENTRY(entry))) != std::string(typed) + "e")
    fail("the key was not typed at the end");

  gtk_entry_set_text(GTK_ENTRY(entry), "_");
  EventWait::processPending();
  roundTrip();
  int from = list.selectedIndex();
  auto downStart = Clock::now();
  sendKey(list, GDK_Down);
  double downMs = msSince(downStart);
  if (list.selectedIndex() <= from) fail("Down found no next row");
  print("search_ms", searchMs);
  print("search_first_ms", firstMs);
  print("search_down_ms", downMs);
  MainWindow::destroy();
  return 0;
}

// Space over `selected` selected rows of `count`: every one ticked, then
// until the list is painted.
int runTick(int count, int selected, const std::string& lib) {
  std::vector<std::string> texts = rowTexts(lib, count);
  FunctionList& list = openMainWindow();
  list.appendRows(texts);
  runUntilListPainted();
  GtkWidget* view = GTK_WIDGET(list.view());
  gtk_widget_grab_focus(view);
  runPassesUntil([&] { return gtk_widget_has_focus(view); });
  TreePathPtr first(gtk_tree_path_new_from_indices(0, -1));
  TreePathPtr last(gtk_tree_path_new_from_indices(selected - 1, -1));
  gtk_tree_view_set_cursor(list.view(), first.get(), nullptr, FALSE);
  gtk_tree_selection_select_range(gtk_tree_view_get_selection(list.view()), first.get(),
                                  last.get());
  runUntilListPainted();
  EventWait::processPending();
  if (list.selectedCount() != selected) fail("the rows were not selected");

  auto start = Clock::now();
  sendKey(list, GDK_space);
  double tickMs = msSince(start);
  runUntilListPainted();
  double paintedMs = msSince(start);
  if (!list.isTicked(0) || !list.isTicked(selected - 1) || list.isTicked(selected))
    fail("Space did not tick the selected rows");
  print("tick_ms", tickMs);
  print("tick_painted_ms", paintedMs);
  MainWindow::destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGALRM, onWatchdog);
  alarm(120);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "readelf") {
    print("readelf_ms", timeReadelf(args[1]));
    return 0;
  }
  if (args.size() == 2 && args[0] == "pipe") {
    print("pipe_ms", timeReadelfIntoPipe(args[1]));
    return 0;
  }
  if (args.size() == 3 && args[0] == "header") return runHeader(args[1], args[2]);
  if (args.size() == 3 && args[0] == "clang-syntax") return runClangSyntax(args[1], args[2]);
  if (args.size() == 2 && args[0] == "rows") {
    ListingReader reader(args[1], UINT64_MAX);
    print("rows", double(reader.takeRows().size()));
    return 0;
  }
  gtk_init(&argc, &argv);
  if (args.size() == 2 && args[0] == "import") return runImport(args[1]);
  if (args.size() == 2 && args[0] == "import-parts") return runImportParts(args[1]);
  if (args.size() == 2 && args[0] == "reopen") return runReopen(args[1]);
  if (args.size() == 3 && args[0] == "reimport") return runReimport(std::stoi(args[1]), args[2]);
  if (args.size() == 3 && args[0] == "clear") return runClear(std::stoi(args[1]), args[2]);
  if (args.size() == 3 && args[0] == "export") return runExport(std::stoi(args[1]), args[2]);
  if (args.size() == 4 && args[0] == "export-header")
    return runExportWithHeader(std::stoi(args[1]), args[2], args[3]);
  if (args.size() == 3 && args[0] == "search") return runSearch(std::stoi(args[1]), args[2]);
  if (args.size() == 4 && args[0] == "tick")
    return runTick(std::stoi(args[1]), std::stoi(args[2]), args[3]);
  if (args.size() == 3 && args[0] == "header-window") return runHeaderWindow(args[1], args[2]);
  std::fprintf(stderr,
               "usage: tolvane_bench readelf LIB | pipe LIB | rows LIB | import LIB |"
               " import-parts LIB | reimport N LIB | clear N LIB | export N LIB |"
               " search N LIB | tick N S LIB | header LIB H | header-window LIB H | clang-syntax LIB H\n");
  return 2;
}
