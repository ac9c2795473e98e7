#include "import/symbol_importer.hpp"

void SymbolImporter::importFromPathField() {}
