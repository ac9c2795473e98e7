// The import behind the browse button: lists the file named by the path
// field with readelf and fills the function list with the functions it
// defines.
#pragma once

#include "import/listing_reader.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SymbolImporter {

// readelf started on `path` ahead of its import, for a caller that knows the
// path before the path field shows it (the chooser, while it goes away);
// nullptr when the path fails the import's file test.
std::unique_ptr<ListingReader> startListing(const std::string& path);

// Reports its own failures in message boxes; the list either keeps its old
// rows (the file test failed) or holds exactly the rows of this import.
// `started`, from startListing on the path field's path, is the listing
// read; any other is dropped and the path listed afresh. `beforeBox`, when
// given, runs right before a box is shown, at most once: the caller takes
// down there what it still keeps up for the import (the chooser), so that
// the box comes alone. `adjust`, when given, changes the rows before they
// go into the list (an opened include's ticks and cells), so that the list
// takes them in once. True when the list holds this import's rows.
bool importFromPathField(std::unique_ptr<ListingReader> started = nullptr,
                         const std::function<void()>& beforeBox = {},
                         const std::function<void(std::vector<FunctionRow>& rows)>& adjust = {});

}  // namespace SymbolImporter
