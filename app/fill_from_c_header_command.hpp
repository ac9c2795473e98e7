// The command behind the ".h" button: a C header chosen in an open dialog,
// read for the list's parameters and return types, the rows it fills
// written into the list, the outcome told in a message box.
#pragma once

#include "cheader/c_header_fill.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class FunctionList;

namespace FillFromCHeader {

// A header's reading once started.
struct Reading {
  // Waits for the reading and gives the changes for `rows`, with
  // CHeaderFill::finish's contract. It runs on a thread of its own, so it
  // must not touch the toolkit.
  std::function<CHeaderFill::Filling(const std::vector<FunctionRow>& rows)> finish;
  // Called on the window's thread to give the reading up: `finish` then
  // returns soon, whatever it gives.
  std::function<void()> stop;
};

// What starts reading a header for a library, with CHeaderFill::start's
// contract; `spare` is the reader started when the command began, for it
// to take.
using Reader = std::function<Reading(const CHeaderFill::Library& library,
                                     const std::string& header, ReaderProcess::Waiting& spare)>;

// CHeaderFill::start with the spare reader and the list's names, its finish
// CHeaderFill::finish, its stop the pending reading's stopper.
Reading startReading(const CHeaderFill::Library& library, const std::string& header,
                     ReaderProcess::Waiting& spare);

// How long a reading runs before the box that can stop it shows.
inline constexpr int kWaitBoxDelayMs = 500;

// The title of that box.
inline constexpr char kWaitBoxTitle[] = "Reading C header";

// Finishes `reading` of `header` for `rows` (the list's, or as they stood
// before a change the filling must not see) as run does once the chooser
// has given the header: the window under the watch cursor and taking no
// input, the box that can stop it after kWaitBoxDelayMs. nullopt when the
// user stopped it; running out of memory is a Filling that is not filled.
std::optional<CHeaderFill::Filling> readFor(const Reading& reading,
                                            const std::vector<FunctionRow>& rows,
                                            const std::string& header);

// Writes the changes of a filled `filling` into the list's cells, of the
// rows `changes` takes (all when not given), and keeps what the header
// declares for the export, of the rows `keeps` takes (all when not given).
void fill(FunctionList& list, const CHeaderFill::Filling& filling,
          const std::function<bool(int row)>& changes = {},
          const std::function<bool(int row)>& keeps = {});

// A header reader is started the moment the command begins, so that
// libclang is loaded while the user chooses; it ends unused with the command
// when nothing takes it. A cancel changes nothing and shows no box.
// Otherwise `read` starts the moment the chooser accepts a header, beside
// the chooser's teardown. While
// the reading is finished the window repaints under the watch cursor and
// takes no input; a reading that takes longer than kWaitBoxDelayMs shows a
// modal box "Reading HEADER..." whose Cancel, Escape or close gives the
// reading up, changes nothing and shows no further box. Otherwise either
// the changes go into the list and "Info" tells them, or the list stays as
// it was and "Error" says why; running out of memory is such an "Error".
void run(const Reader& read = startReading);

}  // namespace FillFromCHeader
