#include "app/fill_from_c_header_command.hpp"

#include "app/boxes.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"
#include "util/unique.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <thread>

namespace FillFromCHeader {

namespace {

constexpr char kTitle[] = "Open C header";
constexpr char kFilterText[] = "C header|*.h|Any file|*.*";

std::string outOfMemory(const std::string& header) {
  return "There is not enough memory to fill the rows from " + CHeaderFill::shownName(header) + ".";
}

// The reading's end, handed from its thread to the window's.
struct Outcome {
  std::atomic<bool> done{false};
  std::optional<CHeaderFill::Filling> filling;
  std::exception_ptr failure;
};

// The box that can stop a reading, and what the user did with it.
struct WaitBox {
  GtkWidget* dialog = nullptr;
  guint timer = 0;
  bool cancelled = false;
  std::string header;
};

// Cancel, Escape and the window's close all end in a response.
void onWaitBoxResponse(GtkDialog*, gint, gpointer box) {
  static_cast<WaitBox*>(box)->cancelled = true;
}

void onWaitBoxDestroyed(GtkWidget*, gpointer data) {
  auto* box = static_cast<WaitBox*>(data);
  box->dialog = nullptr;
  box->cancelled = true;
}

gboolean showWaitBox(gpointer data) {
  auto* box = static_cast<WaitBox*>(data);
  box->timer = 0;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      kWaitBoxTitle, GTK_WINDOW(MainWindow::window()),
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, nullptr);
  box->dialog = dialog;
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  const std::string text = "Reading " + CHeaderFill::shownName(box->header) + "...";
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_misc_set_padding(GTK_MISC(label), 20, 10);
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, TRUE, TRUE, 0);
  g_signal_connect(dialog, "response", G_CALLBACK(onWaitBoxResponse), box);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onWaitBoxDestroyed), box);
  gtk_widget_show_all(dialog);
  return G_SOURCE_REMOVE;
}

// While it lives, a grab on a widget that is never shown keeps every click,
// key and close request away from the program's windows: the toolkit drops
// them, so nothing is replayed afterwards. A modal box shown meanwhile
// takes the input over.
class InputShield {
 public:
  InputShield() : widget_(gtk_invisible_new()) {
    g_object_ref_sink(widget_);
    gtk_grab_add(widget_);
  }
  ~InputShield() {
    gtk_grab_remove(widget_);
    gtk_widget_destroy(widget_);
    g_object_unref(widget_);
  }
  InputShield(const InputShield&) = delete;
  InputShield& operator=(const InputShield&) = delete;

 private:
  GtkWidget* widget_;
};

// Runs `reading` to its end on a thread of its own while the window's loop
// goes on; nullopt when the user gave the reading up in the wait box.
std::optional<CHeaderFill::Filling> waitFor(const Reading& reading,
                                            const std::vector<FunctionRow>& rows,
                                            const std::string& header) {
  auto outcome = std::make_shared<Outcome>();
  // The rows are read in place: the worker is joined before this returns,
  // and the window takes no input meanwhile.
  std::thread worker([outcome, finish = reading.finish, &rows] {
    try {
      outcome->filling = finish(rows);
    } catch (...) {
      outcome->failure = std::current_exception();
    }
    outcome->done = true;
    // Ends the window thread's blocking iteration.
    g_main_context_wakeup(nullptr);
  });

  WaitBox box;
  box.header = header;
  box.timer = g_timeout_add(kWaitBoxDelayMs, showWaitBox, &box);
  while (!outcome->done && !box.cancelled) gtk_main_iteration();
  if (box.cancelled && reading.stop) reading.stop();
  worker.join();

  if (box.timer) g_source_remove(box.timer);
  if (box.dialog) {
    g_signal_handlers_disconnect_by_data(box.dialog, &box);
    gtk_widget_destroy(box.dialog);
  }
  if (box.cancelled) return std::nullopt;
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  return std::move(outcome->filling);
}

}  // namespace

Reading startReading(const CHeaderFill::Library& library, const std::string& header,
                     ReaderProcess::Waiting& spare) {
  // Shared, as a std::function must be copyable; the last copy dropped
  // unfinished ends the reader.
  // The rows cannot change while the chooser is up: they are the ones the
  // reading will be finished for.
  auto pending = std::make_shared<CHeaderFill::Pending>(CHeaderFill::start(
      library, header, CHeaderFill::namesOf(MainWindow::functionList().rows()), &spare));
  std::shared_ptr<ReaderProcess::Stopper> stopper = pending->stopper;
  return {[pending](const std::vector<FunctionRow>& rows) {
            return CHeaderFill::finish(std::move(*pending), rows);
          },
          [stopper] { stopper->stop(); }};
}

void fill(FunctionList& list, const CHeaderFill::Filling& filling,
          const std::function<bool(int row)>& changes, const std::function<bool(int row)>& keeps) {
  using Binding = DeclaredRows::Binding;
  std::vector<DeclaredRows::Row> declared;
  declared.reserve(filling.changes.size() + filling.variadic.size() + filling.unbindable.size());
  if (changes) {
    std::vector<RowChange> taken;
    std::copy_if(filling.changes.begin(), filling.changes.end(), std::back_inserter(taken),
                 [&](const RowChange& change) { return changes(change.row); });
    list.setRowTexts(taken);
  } else {
    list.setRowTexts(filling.changes);
  }
  for (const RowChange& change : filling.changes)
    if (!keeps || keeps(change.row)) declared.push_back({change.row, Binding::Prototype});
  for (int row : filling.variadic)
    if (!keeps || keeps(row)) declared.push_back({row, Binding::Variadic});
  for (int row : filling.unbindable)
    if (!keeps || keeps(row)) declared.push_back({row, Binding::Unbindable});
  list.declaredRows().add(filling.declarations, declared);
}

std::optional<CHeaderFill::Filling> readFor(const Reading& reading,
                                            const std::vector<FunctionRow>& rows,
                                            const std::string& header) {
  try {
    // The rows cannot change meanwhile: the window takes no input until
    // the reading has ended, from before the watch cursor shows.
    InputShield shield;
    ScreenUpdate::BusyCursor busy(MainWindow::window());
    return waitFor(reading, rows, header);
  } catch (const std::bad_alloc&) {
    return CHeaderFill::Filling{false, outOfMemory(header), {}};
  }
}

void run(const Reader& read) {
  // File-system bytes, as the import used them; the package is looked up
  // once, for the chooser's folder and the reading's flags.
  const CHeaderFill::Library library = CHeaderFill::library(MainWindow::pathFieldText());
  // A reader starts now, so that libclang loads while the chooser is up; it
  // is given the header as soon as the chooser has it, and parses while the
  // chooser goes and the window repaints. Unused, it goes with the command.
  ReaderProcess::Waiting spare = ReaderProcess::prepare();
  std::optional<Reading> reading;
  const std::string header =
      Boxes::openFile(kTitle, CHeaderFill::startingFolder(library), kFilterText, 0,
                      [&](const std::string& chosen) { reading = read(library, chosen, spare); });
  if (header.empty() || !reading) return;

  FunctionList& list = MainWindow::functionList();
  std::optional<CHeaderFill::Filling> filling = readFor(*reading, list.rows(), header);
  if (!filling) return;
  try {
    if (filling->filled) fill(list, *filling);
  } catch (const std::bad_alloc&) {
    filling = CHeaderFill::Filling{false, outOfMemory(header), {}};
  }
  reading.reset();
  if (!filling->filled) {
    Boxes::message("Error", filling->message);
    return;
  }
  // The filled rows are on the screen before the box is built over them.
  ScreenUpdate::now();
  Boxes::message("Info", filling->message);
}

}  // namespace FillFromCHeader
