#include "export/include_reader.hpp"

#include "dialogs/return_types.hpp"
#include "export/include_lines.hpp"
#include "util/text.hpp"
#include "util/unique.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace IncludeReader {

namespace {

using std::string_view;

using IncludeLines::kGetFunction;
using IncludeLines::kOpenLibrary;
using IncludeLines::kHeaderHeading;

// Takes `start` off the front of `text`; false (and `text` unchanged) when
// it is not there.
bool take(string_view& text, string_view start) {
  if (!text.starts_with(start)) return false;
  text.remove_prefix(start.size());
  return true;
}

bool takeEnd(string_view& text, string_view end) {
  if (!text.ends_with(end)) return false;
  text.remove_suffix(end.size());
  return true;
}

string_view trimmed(string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The file's lines without their line ends. A file that ends in a line end
// has no empty line after it.
std::vector<string_view> linesOf(string_view bytes) {
  std::vector<string_view> lines;
  // Room for lines of 48 bytes on average, which an include's rarely are
  // shorter than: a large file's lines are not copied as the vector grows,
  // and room not used is never touched.
  lines.reserve(bytes.size() / 48 + 16);
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

Reading refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

std::string lineProblem(std::size_t index, const char* what) {
  return "line " + std::to_string(index + 1) + " " + what;
}

// The handle a handle declaration declares: "Global H.i", or the earlier
// "Define.l H" and "Define.i H"; empty for any other line.
string_view declaredHandle(string_view line) {
  string_view handle = line;
  bool declared = take(handle, "Global ") ? takeEnd(handle, ".i")
                                          : take(handle, "Define.l ") || take(handle, "Define.i ");
  if (!declared) return {};
  if (!handle.starts_with("hLib_") || handle.find(' ') != string_view::npos) return {};
  return handle;
}

// Whether a byte of `word` is below 0x21, 0x7F or a quote: not in a symbol.
bool unlikeSymbol(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
  std::uint64_t below = (word - 0x21 * kOnes) & ~word & kHighBits;
  return (below | hasZero(word ^ (0x7F * kOnes)) | hasZero(word ^ ('"' * kOnes))) != 0;
}

// A symbol as readelf lists it: no blank, no control character, no quote.
bool isSymbol(string_view name) {
  if (name.empty()) return false;
  // Eight bytes at a time: the names of large libraries are long.
  std::size_t at = 0;
  for (std::uint64_t word; at + sizeof word <= name.size(); at += sizeof word) {
    std::memcpy(&word, name.data() + at, sizeof word);
    if (unlikeSymbol(word)) return false;
  }
  for (unsigned char c : name.substr(at))
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  return true;
}

struct Prototype {
  string_view letter, name, parameters;
  bool commented = false;  // the C declaration's comment line stood above it
};

// "Prototype[C].L proto_NAME(PARAMETERS)"; nullopt for any other line.
std::optional<Prototype> prototypeOf(string_view line) {
  if (!take(line, "PrototypeC.") && !take(line, "Prototype.")) return std::nullopt;
  std::size_t proto = line.find(" proto_");
  // The letter is one character of the file, or none.
  if (proto > 1 || !takeEnd(line, ")")) return std::nullopt;
  Prototype found;
  found.letter = line.substr(0, proto);
  line.remove_prefix(proto + 7);
  std::size_t open = line.find('(');
  if (open == string_view::npos) return std::nullopt;
  found.name = line.substr(0, open);
  found.parameters = line.substr(open + 1);
  return found;
}

struct BindingLine {
  string_view prototype, quoted;
};

// "[Global ]VAR.proto_NAME = GetFunction (HANDLE,\"QUOTED\")".
std::optional<BindingLine> bindingOf(string_view line, string_view handle) {
  take(line, "Global ");
  std::size_t proto = line.find(".proto_");
  std::size_t call = line.find(kGetFunction);
  if (proto == 0 || proto == string_view::npos || call == string_view::npos || call < proto)
    return std::nullopt;
  BindingLine found;
  found.prototype = line.substr(proto + 7, call - proto - 7);
  line.remove_prefix(call + kGetFunction.size());
  if (!take(line, handle) || !take(line, ",\"") || !takeEnd(line, "\")")) return std::nullopt;
  found.quoted = line;
  return found;
}

// `line` is `prefix` + a quoted text + `suffix`: the text, else nullopt.
std::optional<string_view> quotedBetween(string_view line, string_view prefix, string_view suffix) {
  if (!take(line, prefix) || !takeEnd(line, suffix)) return std::nullopt;
  return line;
}

// What the lines from the handle declaration on give: the library and
// where the bindings start, or a problem.
struct LibraryBlock {
  std::size_t bindingsFrom = 0;
  std::string problem;
};

LibraryBlock readLibraryBlock(const std::vector<string_view>& lines, std::size_t at,
                              string_view handle, Include& include) {
  const std::string h(handle);
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : string_view(); };
  auto cut = [&](std::size_t i) {
    return LibraryBlock{0, i >= lines.size() ? "the file ends before its library lines do"
                                             : lineProblem(i, "is not a line Tolvane writes")};
  };
  std::size_t i = at + 1;
  std::optional<string_view> path = quotedBetween(line(i), h + std::string(kOpenLibrary), "\")");
  if (!path) return cut(i);
  include.libraryPath = *path;
  ++i;
  std::optional<string_view> soname = quotedBetween(
      line(i), "If Not " + h + " : " + h + std::string(kOpenLibrary), "\") : EndIf");
  if (soname) {
    include.soname = std::string(*soname);
    ++i;
  }
  if (line(i) != "If Not " + h) return cut(i);
  if (!trimmed(line(++i)).starts_with("Debug ")) return cut(i);
  if (trimmed(line(++i)) != "End") return cut(i);
  ++i;
  if (line(i) != "Endif" && line(i) != "EndIf") return cut(i);
  ++i;
  if (i >= lines.size()) return cut(i);
  if (!line(i).empty()) return cut(i);
  return {i + 1, {}};
}

// The header block above the prototypes: only its heading lines count,
// and the block begins with one.
std::string readHeaderBlock(const std::vector<string_view>& lines, std::size_t end,
                            Include& include) {
  bool first = true;
  for (std::size_t i = 0; i < end; ++i) {
    if (lines[i].empty()) continue;
    string_view header = lines[i];
    bool heading = take(header, kHeaderHeading) && !header.empty();
    if (first && !heading) return lineProblem(i, "is not a line Tolvane writes");
    first = false;
    if (!heading) continue;
    bool known = false;
    for (const std::string& each : include.headers) known = known || each == header;
    if (!known) include.headers.emplace_back(header);
  }
  return {};
}

}  // namespace

std::string fromFileBytes(std::string_view bytes) {
  // Nearly every name and parameter list is plain ASCII: copied whole.
  if (Text::isAscii(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

std::vector<std::string> pathCandidates(std::string_view fileBytes) {
  std::vector<std::string> names{fromFileBytes(fileBytes)};
  if (names.front() != fileBytes) names.emplace_back(fileBytes);
  return names;
}

std::string returnTypeOf(std::string_view letter) {
  for (const char* word : ReturnTypeDialog::kReturnTypes)
    if (letter.size() == 1 && word[0] == letter[0]) return word;
  return fromFileBytes(letter);
}

Reading parse(std::string_view bytes) {
  if (bytes.empty()) return refused("the file is empty");
  if (bytes.find('\0') != string_view::npos) return refused("the file holds NUL bytes: it is no text");
  const std::vector<string_view> lines = linesOf(bytes);

  std::size_t at = 0;
  string_view handle;
  while (at < lines.size() && (handle = declaredHandle(lines[at])).empty()) ++at;
  if (handle.empty()) return refused("the file opens no library as Tolvane's includes do");
  if (at == 0 || !lines[at - 1].empty()) return refused(lineProblem(at, "is not where Tolvane writes it"));

  Include include;
  LibraryBlock block = readLibraryBlock(lines, at, handle, include);
  if (!block.problem.empty()) return refused(block.problem);

  // The prototypes run up from the empty line above the handle to the
  // empty line that ends the header block, or to the file's start.
  std::size_t first = at - 1;
  while (first > 0 && !lines[first - 1].empty()) --first;
  if (first > 0) {
    std::string problem = readHeaderBlock(lines, first - 1, include);
    if (!problem.empty()) return refused(problem);
  }
  std::vector<Prototype> prototypes;
  prototypes.reserve(at - first);
  for (std::size_t i = first; i + 1 < at; ++i) {
    bool comment = lines[i].starts_with(";");
    if (comment) ++i;  // a comment stands right above its prototype
    std::optional<Prototype> prototype = i + 1 < at ? prototypeOf(lines[i]) : std::nullopt;
    if (!prototype) return refused(lineProblem(i, "is not a line Tolvane writes"));
    prototype->commented = comment;
    prototypes.push_back(*prototype);
  }

  include.bindings.reserve(prototypes.size());
  std::size_t count = 0;
  for (std::size_t i = block.bindingsFrom; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::optional<BindingLine> binding = bindingOf(lines[i], handle);
    if (!binding) return refused(lineProblem(i, "is not a line Tolvane writes"));
    if (count >= prototypes.size())
      return refused(lineProblem(i, "binds a function that no prototype above declares"));
    const Prototype& prototype = prototypes[count];
    if (binding->prototype != prototype.name)
      return refused(lineProblem(i, "binds another prototype than its place declares"));
    if (!isSymbol(binding->quoted))
      return refused(lineProblem(i, "names no function that a library could define"));
    include.bindings.push_back({fromFileBytes(binding->quoted), fromFileBytes(prototype.parameters),
                                returnTypeOf(prototype.letter), prototype.commented});
    ++count;
  }
  if (count < prototypes.size())
    return refused("the file ends before it binds every function it declares (" +
                   std::to_string(count) + " of " + std::to_string(prototypes.size()) + ")");
  return {std::move(include), {}};
}

namespace {

Loaded tooLarge() { return {std::nullopt, "the file is too large for an include"}; }

// Ten steps of the nice value: a processor that readelf or its reader
// wants goes to them about nine times in ten, yet the reading is never
// starved by them for long.
constexpr int kBesidePriorityDrop = 10;

// The calling thread's priority lowered by kBesidePriorityDrop; left as it
// is where the system refuses.
void lowerPriority() {
  const id_t thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, thread);
  if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(nice + kBesidePriorityDrop, 19));
}

}  // namespace

Loaded load(const std::string& path, const std::function<void(const std::string&)>& libraryFound) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return {std::nullopt, std::string("it cannot be read: ") + std::strerror(errno)};
  struct stat status;
  std::string bytes;
  if (::fstat(::fileno(file.get()), &status) == 0 && status.st_size > 0) {
    if (static_cast<std::uint64_t>(status.st_size) > kMaxFileBytes) return tooLarge();
    // Room for the last read too, which finds the end: the string is not
    // copied into a larger one at the end of the file.
    bytes.reserve(static_cast<std::size_t>(status.st_size) + (1 << 16));
  }
  // In pieces, so that the library's path is heard as soon as its line is
  // in; the first piece is the size the file has, up to a megabyte.
  std::size_t searched = 0;
  bool found = !libraryFound;
  for (;;) {
    std::size_t piece = std::clamp<std::size_t>(bytes.capacity() - bytes.size(), 1 << 16, 1 << 20);
    std::size_t before = bytes.size();
    if (before + piece > kMaxFileBytes + 1) piece = kMaxFileBytes + 1 - before;
    bytes.resize(before + piece);
    std::size_t got = std::fread(bytes.data() + before, 1, piece, file.get());
    bytes.resize(before + got);
    if (bytes.size() > kMaxFileBytes) return tooLarge();
    if (!found) {
      // The path's line is whole once a line end follows it.
      std::size_t end = bytes.rfind('\n');
      if (end != std::string::npos && end >= searched) {
        std::optional<std::string> ahead =
            libraryPathAhead(std::string_view(bytes).substr(searched, end + 1 - searched));
        searched = end + 1 >= kOpenLibrary.size() ? end + 1 - kOpenLibrary.size() : 0;
        if (ahead) {
          found = true;
          libraryFound(*ahead);
        }
      }
    }
    if (got < piece) break;
  }
  if (std::ferror(file.get()))
    return {std::nullopt, std::string("it cannot be read: ") + std::strerror(errno)};
  return {std::move(bytes), {}};
}

namespace {

// What readBeside's thread tells its caller: the library's path, once
// heard, and the reading's end.
class Handover {
 public:
  void hear(const std::string& library) {
    std::lock_guard lock(mutex_);
    library_ = library;
    changed_.notify_one();
  }

  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_one();
  }

  // Waits until the path is heard or the reading has ended; the path, when
  // heard.
  std::optional<std::string> library() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return library_ || ended_; });
    return library_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> library_;
  bool ended_ = false;
};

Reading loadAndParse(const std::string& path,
                     const std::function<void(const std::string&)>& libraryFound) {
  Loaded loaded = load(path, libraryFound);
  if (!loaded.bytes) return refused(loaded.problem);
  return parse(*loaded.bytes);
}

}  // namespace

Reading readFile(const std::string& path) { return loadAndParse(path, {}); }

Reading readBeside(const std::string& path,
                   const std::function<void(const std::string&)>& libraryFound) {
  Handover handover;
  Reading reading;
  std::exception_ptr failure;
  // Last: joined, when libraryFound throws too, before what it uses goes.
  std::jthread reader;
  try {
    reader = std::jthread([&] {
      lowerPriority();
      try {
        reading = loadAndParse(path, [&handover](const std::string& library) {
          handover.hear(library);
        });
      } catch (...) {
        failure = std::current_exception();
      }
      handover.end();
    });
  } catch (const std::system_error&) {
    return loadAndParse(path, libraryFound);
  }
  std::optional<std::string> library = handover.library();
  if (library && libraryFound) libraryFound(*library);
  reader.join();
  if (failure) std::rethrow_exception(failure);
  return reading;
}

std::optional<std::string> libraryPathAhead(std::string_view bytes) {
  std::size_t at = bytes.find(kOpenLibrary);
  if (at == string_view::npos) return std::nullopt;
  string_view rest = bytes.substr(at + kOpenLibrary.size());
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  if (!takeEnd(rest, "\")")) return std::nullopt;
  return std::string(rest);
}

}  // namespace IncludeReader
