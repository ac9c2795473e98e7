// Opening an include Tolvane wrote, from the open dialog or the command
// line: the library it opens imported as if chosen, the C headers it names
// read as ".h" reads them, and its ticks, parameter lists and return types
// put back onto the rows, the outcome told in a message box.
#pragma once

#include "app/fill_from_c_header_command.hpp"

#include <functional>
#include <string>

namespace OpenInclude {

// Opens the include `fileName` (file-system bytes). A file that is no
// include Tolvane wrote (another program, a binary, an empty or cut-short
// file) is an "Error" and changes nothing. Otherwise the library takes the
// path field and is imported (its failures are the import's, "SO-File not
// found." among them), each header is read with `read` (a reading stopped
// in its wait box counts as not read), every binding's row gets the file's
// tick, parameters and return type (the file wins over the headers), the
// next Export offers the file, and "Info" counts the rows restored and
// names what did not match. `beforeBox` runs right before the first box.
void run(const std::string& fileName, const std::function<void()>& beforeBox = {},
         const FillFromCHeader::Reader& read = FillFromCHeader::startReading);

}  // namespace OpenInclude
