// The pkg-config package that links a library, found with libpkgconf: the
// compiler flags its headers are read with, and the folder they live in.
// No toolkit here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace PackageFlags {

// The name `-l` takes for the library at `libraryPath`: its file name
// (PureBasicNames::libraryFileName) without "lib" and from ".so" on;
// libz.so.1 gives "z". Empty when the file name does not have that form.
std::string linkName(const std::string& libraryPath);

struct Package {
  std::string name;                 // as pkg-config knows it ("zlib")
  std::vector<std::string> cflags;  // `pkg-config --cflags` as separate arguments
  std::string includeFolder;        // where its headers live, ending in "/"; may be empty
};

// The package whose own Libs name `-l<link>`, in pkg-config's search path
// (PKG_CONFIG_PATH and PKG_CONFIG_LIBDIR are honoured). Of several, the one
// naming the fewest libraries wins, then the one requiring the fewest
// packages, then the first by name; nullopt when none does or `link` is
// empty.
std::optional<Package> find(const std::string& link);

// Of `flags`, those that only steer the preprocessor (-I, -D, -U, -isystem,
// -idirafter, -iquote, -include, with their arguments), in order: what is
// left when clang refuses the whole line (a flag meant for another
// compiler or language, say).
std::vector<std::string> preprocessorFlags(const std::vector<std::string>& flags);

}  // namespace PackageFlags
