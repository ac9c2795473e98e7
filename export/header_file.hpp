// Writing the header's bytes to the chosen file. Toolkit-free.
#pragma once

#include <string>

namespace HeaderFile {

// Writes every byte of `bytes` to `fileName`: a missing file is created
// (mode 0666 less the umask), an existing regular file is emptied and
// rewritten in place (inode, mode, owner and links kept; a symbolic link to
// one is written through). Any other existing target (a FIFO, a device, a
// socket, a folder, also behind a link) is refused before a byte is written,
// and the call never waits for a reader. True only when the open, the whole
// write and the close all succeeded; after a failed write the file is closed
// and holds whatever part reached it.
bool write(const std::string& fileName, const std::string& bytes);

}  // namespace HeaderFile
