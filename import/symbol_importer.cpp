#include "import/symbol_importer.hpp"

#include "app/boxes.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "app/screen_update.hpp"
#include "import/name_forecast.hpp"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <utility>

namespace SymbolImporter {

namespace {

constexpr char kNoReadelf[] = "readelf could not be started. Please install GNU binutils.";
constexpr char kListingCutShort[] =
    "readelf was stopped before it finished the listing. No functions were imported.";
constexpr char kOutOfMemory[] =
    "There is not enough memory for the listing. No functions were imported.";

// The file test: the path's status, links followed, unless it cannot be
// read or names a folder.
std::optional<struct stat> fileStatus(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
  return status;
}

// Blocks of this size and up (a list's rows, their layout) come from mmap
// and go back to the system as soon as they are freed. Left to itself,
// glibc raises that threshold to the largest block freed so far, and the
// next import's rows come from the arenas, where they fragment what the
// rows before them left: each import of a large library kept a few
// megabytes more resident than the one before.
constexpr int kOwnMappingFrom = 256 * 1024;

void keepLargeBlocksMapped() {
  static const bool fixed = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) != 0;
  (void)fixed;
}

const char* failureOf(ListingReader::End end) {
  switch (end) {
    case ListingReader::End::Listed:
      return nullptr;
    case ListingReader::End::NoReadelf:
      return kNoReadelf;
    case ListingReader::End::CutShort:
      return kListingCutShort;
    case ListingReader::End::OutOfMemory:
      return kOutOfMemory;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<ListingReader> startListing(const std::string& path) {
  auto status = fileStatus(path);
  if (!status) return nullptr;
  return std::make_unique<ListingReader>(path, NameForecast::bytesOnDisk(*status));
}

bool importFromPathField(std::unique_ptr<ListingReader> started,
                         const std::function<void()>& beforeBox,
                         const std::function<void(std::vector<FunctionRow>& rows)>& adjust) {
  auto report = [&beforeBox](const char* failure) {
    if (beforeBox) beforeBox();
    Boxes::message("Error", failure);
  };
  // File-system bytes, used as they stand: no trimming, quoting or expansion.
  const std::string path = MainWindow::pathFieldText();
  auto status = fileStatus(path);
  if (!status) {
    report("SO-File not found.");
    return false;
  }
  // readelf runs from here on, while the list is cleared and the screen
  // brought up to date.
  std::unique_ptr<ListingReader> reader = std::move(started);
  if (!reader || reader->path() != path) {
    reader.reset();
    reader = std::make_unique<ListingReader>(path, NameForecast::bytesOnDisk(*status));
  }

  FunctionList& list = MainWindow::functionList();
  list.clear();
  // The old rows' memory goes back to the system, from every thread's
  // arena, while readelf runs: what stays resident over many imports is
  // what the list needs, not what the largest import before it needed.
  keepLargeBlocksMapped();
  malloc_trim(0);
  // For a listing still going on, the emptied list, the new path and the
  // watch cursor are on the screen before the thread waits for it; the
  // normal cursor is back before any box and once the rows are in. A
  // listing that has ended already (a small file, read while the chooser
  // went) goes straight into the list, which the next pass paints once.
  std::optional<ScreenUpdate::BusyCursor> busy;
  if (!reader->hasEnded()) busy.emplace(MainWindow::window());

  // The rows are made on the reader's thread and go into the list only once
  // the listing has ended, so the list never shows part of one; meanwhile
  // the view is laid out for the rows the listing is expected to give.
  // The view is laid out again only for more rows than before: an
  // expectation that swings up and down as the listing goes (a file of
  // many data objects) would have the view take rows off and add them back
  // at every swing. The rows' hand-over brings the view to their number in
  // one step.
  ListingReader::Progress progress;
  int laidOut = 0;
  while (!(progress = reader->next(progress)).ended) {
    const int expected = static_cast<int>(std::min<std::size_t>(progress.expected, INT_MAX));
    if (expected <= laidOut) continue;
    list.layOutAhead(expected);
    laidOut = expected;
  }
  // A listing cut short, by a signal or by memory, would show some of the
  // functions as if they were all: the list stays empty instead, as it does
  // without readelf, and drops any rows laid out ahead.
  const char* failure = failureOf(reader->end());
  if (!failure) {
    try {
      std::vector<FunctionRow> rows = reader->takeRows();
      if (adjust) adjust(rows);
      list.appendPlainRows(std::move(rows));
      return true;
    } catch (const std::bad_alloc&) {
      failure = kOutOfMemory;
    }
  }
  list.clear();
  busy.reset();
  report(failure);
  return false;
}

}  // namespace SymbolImporter
