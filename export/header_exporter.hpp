// The command behind the Export button: save dialog, extension rule, header
// written to the chosen file, outcome reported in a message box.
#pragma once

namespace HeaderExporter {

// True when the whole header was written and closed; false on a cancel or
// any failure (reported as "Error").
bool run();

}  // namespace HeaderExporter
