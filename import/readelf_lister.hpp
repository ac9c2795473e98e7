// The symbol lister: readelf run on a file, its listing read as it is written.
#pragma once

#include "import/symbol_listing.hpp"

#include <string>

namespace ReadelfLister {

// Runs `readelf -s -W -- path` (found on PATH; LC_ALL=C so that it passes
// the bytes of names through unchanged) and hands every function the file
// defines to `sink`, in listing order, while readelf still writes. Returns
// once the listing has ended. False when readelf could not be started; a file
// readelf cannot list just gives no names.
bool listFunctions(const std::string& path, const SymbolListing::NameSink& sink);

}  // namespace ReadelfLister
