// The import behind the browse button: lists the file named by the path
// field with readelf and fills the function list with the functions it
// defines.
#pragma once

namespace SymbolImporter {

// Reports its own failures in message boxes; the list either keeps its old
// rows (the file test failed) or holds exactly the rows of this import.
void importFromPathField();

}  // namespace SymbolImporter
