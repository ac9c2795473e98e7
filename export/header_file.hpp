// Writing the header's bytes to the chosen file. Toolkit-free.
#pragma once

#include <string>

namespace HeaderFile {

// Writes every byte of `bytes` to `fileName`, all or nothing: a missing file
// is created (mode 0666 less the umask; a dangling symbolic link creates its
// target), an existing regular file is rewritten in place (inode, mode,
// owner and links kept; a symbolic link to one is written through). Any
// other existing target (a FIFO, a device, a socket, a folder, also behind a
// link) is refused before a byte is written, and the call never waits for a
// reader. True only when the whole header reached the disk. On false an
// existing file holds its old bytes and length again (the room is reserved
// before the first byte is overwritten, and what was overwritten is put
// back; a file that may be written but not read has the reservation alone)
// and a file the call created is removed; errno tells the first failure.
bool write(const std::string& fileName, const std::string& bytes);

}  // namespace HeaderFile
