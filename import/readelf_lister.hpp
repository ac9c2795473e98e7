// The symbol lister: readelf run on a file, its listing read as it is written.
#pragma once

#include "import/symbol_listing.hpp"
#include "util/child_process.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ReadelfLister {

// How a listing went. Converts to `started` for callers that only ask
// whether readelf ran.
struct Outcome {
  bool started = false;   // readelf was found and run
  bool complete = false;  // and it ended on its own: no signal cut its listing short
  explicit operator bool() const { return started; }
};

// Receives, after each piece of the listing, the number of names the whole
// listing is expected to give (NameForecast): never fewer than the names
// given so far, and at the end the names given in all.
using ExpectationSink = std::function<void(std::size_t names)>;

// Runs `readelf -s -W -- path` (found on PATH; LC_ALL=C so that it passes
// the bytes of names through unchanged) and hands every function the file
// defines to `sink`, in listing order, while readelf still writes. Returns
// once the listing has ended and readelf has exited, or has been killed for
// going on a while without its output. A file readelf cannot list just gives
// no names, whatever status readelf exits with; a readelf killed by a signal
// gives an incomplete outcome, and the caller drops what `sink` received.
// `expected`, when given, hears the forecast, which believes the tables'
// announced sizes up to `mostEntries` in all, and knows from the start of
// the `fileEntries` that the file's section headers give all its tables
// (0: not known). Both are called on the calling thread.
Outcome listFunctions(const std::string& path, const SymbolListing::NameSink& sink,
                      const ExpectationSink& expected = {},
                      std::size_t mostEntries = SIZE_MAX, std::size_t fileEntries = 0);

// The same in two steps, for a caller that starts readelf on one thread and
// reads it on another: start() runs readelf on `path` (nullopt when it
// cannot be started), and listFunctions reads what it lists.
std::optional<ChildProcess::Started> start(const std::string& path);
Outcome listFunctions(ChildProcess::Started child, const SymbolListing::NameSink& sink,
                      const ExpectationSink& expected = {},
                      std::size_t mostEntries = SIZE_MAX, std::size_t fileEntries = 0);

}  // namespace ReadelfLister
