// The command behind the ".h" button: a C header chosen in an open dialog,
// read for the list's parameters and return types, the rows it fills
// written into the list, the outcome told in a message box.
#pragma once

#include "cheader/header_fill.hpp"

#include <functional>
#include <string>
#include <vector>

namespace HeaderTypesCommand {

// What reads a header for the rows, with HeaderFill::fill's contract.
using Reader = std::function<HeaderFill::Filling(
    const std::vector<FunctionRow>& rows, const std::string& libraryPath,
    const std::string& header)>;

// A cancel changes nothing and shows no box. Otherwise the watch cursor
// shows while `read` works; then either its changes go into the list and
// "Info" tells them, or the list stays as it was and "Error" says why.
void run(const Reader& read = HeaderFill::fill);

}  // namespace HeaderTypesCommand
