#include "export/header_exporter.hpp"

bool HeaderExporter::run() { return false; }
