// Writing the header's bytes to the chosen file. Toolkit-free.
#pragma once

#include <string>

// Opens `fileName` with fopen in mode "w+" (a missing file is created, an
// existing one emptied and rewritten in place, through a symbolic link as
// fopen follows it), writes every byte of `bytes`, flushes and closes. True
// only when the open, the whole write and the close all succeeded; after a
// failed write the file is closed and holds whatever part reached it.
bool writeHeaderFile(const std::string& fileName, const std::string& bytes);
