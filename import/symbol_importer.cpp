#include "import/symbol_importer.hpp"

#include "app/boxes.hpp"
#include "app/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"
#include "import/readelf_lister.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace SymbolImporter {

namespace {

constexpr char kNoReadelf[] = "readelf could not be started. Please install GNU binutils.";
constexpr char kListingCutShort[] =
    "readelf was stopped before it finished the listing. No functions were imported.";
constexpr char kOutOfMemory[] =
    "There is not enough memory for the listing. No functions were imported.";

// Every imported row starts with no parameters and this return type.
constexpr std::string_view kNewRowReturnType = "Long";

// A size announced below this gives the view little to lay out; it lays the
// rows out once they are all in.
constexpr std::size_t kPreparedFrom = 20000;

// No symbol table entry is smaller than this many bytes in the file, so a
// table holds at most the file's bytes over it: an announcement beyond that
// is not believed. The bytes are those the file has on disk, not its
// apparent size: a hole in a sparse file reads as zeros and holds no table.
constexpr std::size_t kSmallestEntry = 16;

std::size_t bytesOnDisk(const struct stat& status) {
  auto allocated = static_cast<std::size_t>(status.st_blocks) * 512;
  return std::min(allocated, static_cast<std::size_t>(status.st_size));
}

// readelf's listing read on a thread of its own, into a batch of rows, while
// the calling thread stays blocked in the import: it may lay the view out
// for the announced size meanwhile, and takes the rows once the listing has
// ended. Nothing of the toolkit is touched on the reading thread. When no
// thread can be started the listing is read where it is asked for.
class Listing {
 public:
  Listing(std::string path, std::size_t fileBytes)
      : path_(std::move(path)), largest_(fileBytes / kSmallestEntry) {
    try {
      reader_ = std::thread([this] { read(); });
    } catch (const std::system_error&) {
      read();
    }
  }
  ~Listing() {
    if (reader_.joinable()) reader_.join();
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // The size readelf announced for its first table (at most what the file
  // can hold, and at most INT_MAX), once it has, or nullopt once the listing
  // has ended without one; waits for either.
  std::optional<std::size_t> announcedEntries() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return announced_ || ended_; });
    return announced_;
  }

  // How the listing went and its rows, once it has ended; no rows when
  // memory ran out for them.
  std::pair<ReadelfLister::Outcome, FunctionList::RowBatch> result() {
    if (reader_.joinable()) reader_.join();
    return {outcome_, std::move(batch_)};
  }
  bool outOfMemory() const { return outOfMemory_; }

 private:
  void read() {
    try {
      outcome_ = ReadelfLister::listFunctions(
          path_, [this](std::string_view name) { batch_.add(name, "", kNewRowReturnType); },
          [this](std::size_t entries) {
            entries = std::min({entries, largest_, static_cast<std::size_t>(INT_MAX)});
            batch_.reserve(static_cast<int>(entries));
            std::lock_guard lock(mutex_);
            announced_ = entries;
            changed_.notify_all();
          });
    } catch (const std::bad_alloc&) {
      // Leaving listFunctions closed readelf's output; the child ends on
      // the broken pipe and is reaped like any other.
      outOfMemory_ = true;
      batch_ = {};
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  const std::string path_;
  const std::size_t largest_;
  // Written by the reader only; read after it has been joined.
  ReadelfLister::Outcome outcome_;
  FunctionList::RowBatch batch_;
  bool outOfMemory_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::size_t> announced_;  // guarded by mutex_
  bool ended_ = false;                    // guarded by mutex_
  std::thread reader_;
};

}  // namespace

void importFromPathField() {
  // File-system bytes, used as they stand: no trimming, quoting or expansion.
  const std::string path = MainWindow::pathFieldText();
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
    Boxes::message("Error", "SO-File not found.");
    return;
  }

  FunctionList& list = MainWindow::functionList();
  list.clear();
  // The emptied list, the new path and the watch cursor are on the screen
  // before the thread blocks in readelf's output; the normal cursor is back
  // before any box and once the rows are in.
  ScreenUpdate::BusyCursor busy(MainWindow::window());

  // Rows are made ready while readelf writes, which hides their making
  // behind readelf's own time, and go into the list only once its output
  // has ended, so the list never shows part of a listing.
  Listing listing(path, bytesOnDisk(status));
  if (auto entries = listing.announcedEntries(); entries && *entries >= kPreparedFrom)
    list.prepareRows(static_cast<int>(*entries));
  auto [outcome, batch] = listing.result();
  // A listing cut short by a signal, or by memory, would show some of the
  // functions as if they were all: the list stays empty instead, as it does
  // without readelf, and drops any rows laid out ahead.
  const char* failure = listing.outOfMemory() ? kOutOfMemory
                        : !outcome.started    ? kNoReadelf
                        : !outcome.complete   ? kListingCutShort
                                              : nullptr;
  if (!failure) {
    try {
      list.appendRows(std::move(batch));
      return;
    } catch (const std::bad_alloc&) {
      failure = kOutOfMemory;
    }
  }
  list.clear();
  busy.end();
  Boxes::message("Error", failure);
}

}  // namespace SymbolImporter
