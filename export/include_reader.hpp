// Reading back an include file Tolvane wrote: the library it opens, the C
// headers its header block names, and each function it binds with its
// parameter list and return type. Earlier forms open too (`Define.l` or
// `Define.i` handles, bindings without `Global`, `Prototype.` lines, no
// comments, no header block). The file is never trusted: whatever its
// bytes, the reading ends in an include or in a sentence saying why not.
// No toolkit here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace IncludeReader {

// One function the file binds. Texts are UTF-8, read from the file's
// single-byte characters.
struct Binding {
  std::string name;        // exactly as GetFunction's quotes hold it
  std::string parameters;  // between the prototype's parentheses
  std::string returnType;  // the word of the prototype's letter (returnTypeOf)
  bool commented = false;  // a "; " comment line (the C declaration) stood above it

  bool operator==(const Binding&) const = default;
};

struct Include {
  // The first OpenLibrary's path and the second's name (the library's own),
  // as the file's bytes hold them: see pathCandidates.
  std::string libraryPath;
  std::optional<std::string> soname;
  // The headers the header block's "; From the C header PATH" lines name,
  // each once, in their order, as the file's bytes hold them.
  std::vector<std::string> headers;
  // In the file's order, which is the order the rows had.
  std::vector<Binding> bindings;
};

// Either an include, or `problem`: why the bytes are not one (a sentence
// without the file's name, such as "line 7 is not a line Tolvane writes").
struct Reading {
  std::optional<Include> include;
  std::string problem;
};

// Files larger than this are refused unread: tens of thousands of bindings
// take a few megabytes.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;

// Reads `bytes` as an include. Lines end in CR LF (a bare LF is taken too);
// a NUL byte anywhere, or any line that is not one of an include's, makes
// it no include. Time and memory grow with the size of `bytes` alone.
Reading parse(std::string_view bytes);

// A file's bytes, or why they cannot be had (the file cannot be read, or
// is larger than kMaxFileBytes).
struct Loaded {
  std::optional<std::string> bytes;
  std::string problem;
};
// `libraryFound`, when given, hears libraryPathAhead's path as soon as the
// bytes read so far hold it, at most once, before the rest is read.
Loaded load(const std::string& path,
            const std::function<void(const std::string& libraryPath)>& libraryFound = {});

// load and parse in one.
Reading readFile(const std::string& path);

// readFile on a thread of its own, at a lower priority than the caller's
// (a nice value ten above), so that a listing started for the file's
// library keeps the processors first. `libraryFound` hears libraryPathAhead's path on the
// caller's thread, at most once, while the rest is read: what it starts
// takes the caller's priority. Returns once the reading has ended; what
// either of them throws comes out of it. Reads on the caller's thread
// when no thread can be started.
Reading readBeside(const std::string& path,
                   const std::function<void(const std::string& libraryPath)>& libraryFound);

// The path the first OpenLibrary line of `bytes` opens, found without
// reading the rest, so that the library's listing can start while parse
// reads the file; nullopt when no line holds one. Whether the bytes are
// an include at all is parse's to say.
std::optional<std::string> libraryPathAhead(std::string_view bytes);

// The return type a prototype's letter stands for: the word of
// ReturnTypeDialog::kReturnTypes with that first letter; a letter that
// starts none of them (an older, hand-set type) is kept as it stands, so
// that the next export writes it again.
std::string returnTypeOf(std::string_view letter);

// `bytes` (single-byte characters, as the file holds them) as UTF-8.
std::string fromFileBytes(std::string_view bytes);

// The file names a path read from the file may stand for, most likely
// first: the export writes a UTF-8 name's characters as single bytes and a
// name in another encoding as its own bytes, so the UTF-8 reading comes
// first and the bytes as they stand second (when they differ).
std::vector<std::string> pathCandidates(std::string_view fileBytes);

}  // namespace IncludeReader
