// Filling rows from a C header: the header parsed as C, each declared
// function's prototype turned into PureBasic parameters and a return type,
// and what that gives the rows of a list. No toolkit here.
#pragma once

#include "app/list/function_row.hpp"
#include "cheader/reader_process.hpp"
#include "cheader/package_flags.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CHeaderFill {

// A row the header fills: its new Parameter(s) text and, unless the
// function returns void, its new Return-Type text.
using ::RowChange;

// The outcome of reading `header` for a list's rows: the changes to make
// and the text of the box that tells it ("Info" when `filled` is true,
// "Error" otherwise, in which case `changes` is empty).
struct Filling {
  Filling() = default;
  Filling(bool filled, std::string message, std::vector<RowChange> changes = {})
      : filled(filled), message(std::move(message)), changes(std::move(changes)) {}

  bool filled = false;
  std::string message;
  std::vector<RowChange> changes;
  // When filled: what the header declares that an include of the rows
  // needs (its `header` the header's absolute path), holding the functions
  // of the changed rows and of the rows below, and nothing of other
  // functions; shared, as the list keeps it for the export.
  std::shared_ptr<const CDeclarations::Declarations> declarations;
  // Rows as imported that the header declares but no prototype can bind as
  // declared, left unchanged: variadic, or taking or giving a type outside
  // the table (not those clang could not read), in row order.
  std::vector<int> variadic;
  std::vector<int> unbindable;
  // When the answer the rows were filled from was read to its last byte
  // (unset after a second reading with the preprocessor's flags alone):
  // what Tolvane takes after it is its own time.
  std::optional<std::chrono::steady_clock::time_point> answered;
};

// The library a header is read for: its path and the pkg-config package
// that links it, looked up once for the chooser's folder and the flags.
struct Library {
  std::string path;
  std::optional<PackageFlags::Package> package;
};

// `libraryPath` with the package that links it, when one does.
Library library(const std::string& libraryPath);

// The file name of `path` (file-system bytes) as a box shows it: UTF-8,
// whatever the bytes.
std::string shownName(const std::string& path);

// A header's reading under way, from `start` to `finish`; dropped before
// that, it ends the reader and reaps it.
struct Pending {
  std::string header;
  std::vector<std::string> flags;
  ReaderProcess::Asking asking;
  // Stops the reading from any thread (ReaderProcess::Stopper), the second
  // reading that finish may start included.
  std::shared_ptr<ReaderProcess::Stopper> stopper;
  // The names of the rows the reading is for, each ended by "\n", when given.
  std::optional<std::string> wantedNames;
};

// The names of `rows`, each ended by "\n": what start tells the reader.
std::string namesOf(const std::vector<FunctionRow>& rows);

// Starts reading `header` with the include flags of `library`'s package and
// returns at once, the reader parsing meanwhile. With `wantedNames`
// (namesOf the rows that finish will be given), the reader describes only
// those functions, which is all that finish takes from it.
// With `spare` ready, its reader, started ahead, reads the header.
Pending start(const Library& library, const std::string& header,
              std::optional<std::string> wantedNames = std::nullopt,
              ReaderProcess::Waiting* spare = nullptr);

// Waits for `pending` and works out the changes for `rows`, with `fill`'s
// contract; a reading stopped meanwhile is not filled and has no message.
// Safe on another thread than the one that started it.
Filling finish(Pending pending, const std::vector<FunctionRow>& rows);

// Reads `header` (file-system bytes) as C, with the include flags of the
// pkg-config package that links `libraryPath`, and works out the changes for
// `rows`: only rows still as imported (empty Parameter(s), Return-Type
// "Long") whose name the header declares as a function that a prototype can
// express. The header is parsed by the header reader program, which has
// ended, or been killed, when this returns (ReaderProcess::read): libclang
// is never loaded into this process.
Filling fill(const std::vector<FunctionRow>& rows, const std::string& libraryPath,
             const std::string& header);

// `rows` as `filling`'s changes leave them: each change's Parameter(s), and
// its return type where it has one, written into the row it names.
void apply(const Filling& filling, std::vector<FunctionRow>& rows);

// The folder the header chooser opens in for a library: the include folder
// of the pkg-config package that links it, or "/usr/include/"; it ends in
// "/".
std::string startingFolder(const Library& library);
std::string startingFolder(const std::string& libraryPath);

}  // namespace CHeaderFill
