// What a file's section headers say of its symbol tables and of the name
// it gives itself, read without readelf: a forecast for the listing, which
// readelf prints one table at a time, and the name a program may open the
// library by. No toolkit here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ElfTables {

// The entries of all symbol tables (SHT_SYMTAB and SHT_DYNSYM) of the ELF
// file at `path` together, as their section headers give them (size over
// entry size), 32- or 64-bit, either byte order; 0 for a file that is not
// ELF, cannot be read, or whose headers do not hold together.
std::uint64_t symbolEntries(const std::string& path);

// The name the shared object at `path` gives itself (its DT_SONAME, such as
// "libz.so.1"), by which the system's library search finds it; nullopt for
// a file that has none, is not ELF or does not hold together.
std::optional<std::string> soname(const std::string& path);

}  // namespace ElfTables
