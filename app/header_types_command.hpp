// The command behind the ".h" button: a C header chosen in an open dialog,
// read for the list's parameters and return types, the rows it fills
// written into the list, the outcome told in a message box.
#pragma once

#include "cheader/header_fill.hpp"

#include <functional>
#include <string>
#include <vector>

namespace HeaderTypesCommand {

// The end of a header's reading: waits for it and gives the changes for
// `rows`, with HeaderFill::finish's contract.
using Finish = std::function<HeaderFill::Filling(const std::vector<FunctionRow>& rows)>;

// What starts reading a header for a library, with HeaderFill::start's
// contract, and gives what finishes it.
using Reader =
    std::function<Finish(const HeaderFill::Library& library, const std::string& header)>;

// HeaderFill::start, its finish HeaderFill::finish.
Finish startReading(const HeaderFill::Library& library, const std::string& header);

// A cancel changes nothing and shows no box. Otherwise `read` starts the
// moment the chooser accepts a header, beside the chooser's teardown; the
// watch cursor shows while the reading is finished; then either its changes
// go into the list and "Info" tells them, or the list stays as it was and
// "Error" says why.
void run(const Reader& read = startReading);

}  // namespace HeaderTypesCommand
