#include "import/elf_tables.hpp"

#include "util/unique.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace ElfTables {

namespace {

constexpr std::uint32_t kSymtab = 2;   // SHT_SYMTAB
constexpr std::uint32_t kDynsym = 11;  // SHT_DYNSYM
constexpr std::uint32_t kDynamic = 6;  // SHT_DYNAMIC
constexpr std::uint64_t kNull = 0;     // DT_NULL, the dynamic section's end
constexpr std::uint64_t kSoname = 14;  // DT_SONAME
// Bounds on what is read for the library's own name.
constexpr std::uint64_t kMostDynamic = 1 << 20;
constexpr std::uint64_t kLongestName = 4096;
// More section headers than any real file has; a table this large is not
// read for a forecast.
constexpr std::uint64_t kMostSections = 1 << 16;

// Reads `size` bytes at `offset`, all of them or nothing.
bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// An unsigned field of `width` bytes at `at`, in the file's byte order.
std::uint64_t field(const unsigned char* at, int width, bool bigEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | at[bigEndian ? i : width - 1 - i];
  return value;
}

// The section header table of an ELF file, read once.
struct Sections {
  UniqueFd fd;
  std::uint64_t fileSize = 0;
  bool wide = false;       // ELFCLASS64
  bool bigEndian = false;  // ELFDATA2MSB
  std::uint64_t entrySize = 0;
  std::uint64_t count = 0;
  std::vector<unsigned char> table;

  int word() const { return wide ? 8 : 4; }  // an address or offset
  const unsigned char* section(std::uint64_t i) const { return &table[i * entrySize]; }
  std::uint64_t type(std::uint64_t i) const { return field(section(i) + 4, 4, bigEndian); }
  std::uint64_t link(std::uint64_t i) const {
    return field(section(i) + (wide ? 40 : 24), 4, bigEndian);
  }
  std::uint64_t offset(std::uint64_t i) const {
    return field(section(i) + (wide ? 24 : 16), word(), bigEndian);
  }
  std::uint64_t size(std::uint64_t i) const {
    return field(section(i) + (wide ? 32 : 20), word(), bigEndian);
  }
  std::uint64_t each(std::uint64_t i) const {
    return field(section(i) + (wide ? 56 : 36), word(), bigEndian);
  }
  // Whether section `i`'s bytes lie within the file.
  bool inFile(std::uint64_t i) const {
    return offset(i) <= fileSize && size(i) <= fileSize - offset(i);
  }
};

// The section headers of the ELF file at `path`; nullopt for a file that
// is not ELF, cannot be read, or whose headers do not hold together.
std::optional<Sections> sectionsOf(const std::string& path) {
  Sections elf;
  elf.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (!elf.fd || ::fstat(elf.fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  elf.fileSize = static_cast<std::uint64_t>(status.st_size);

  std::array<unsigned char, 64> header{};
  if (!readAt(elf.fd.get(), 0, header.data(), 16) ||
      std::memcmp(header.data(), "\x7f" "ELF", 4) != 0)
    return std::nullopt;
  elf.wide = header[4] == 2;
  elf.bigEndian = header[5] == 2;
  if ((header[4] != 1 && !elf.wide) || (header[5] != 1 && !elf.bigEndian)) return std::nullopt;
  const bool wide = elf.wide, bigEndian = elf.bigEndian;
  const std::size_t headerSize = wide ? 64 : 52;
  if (!readAt(elf.fd.get(), 0, header.data(), headerSize)) return std::nullopt;

  const std::uint64_t sectionsAt = field(&header[wide ? 40 : 32], elf.word(), bigEndian);
  elf.entrySize = field(&header[wide ? 58 : 46], 2, bigEndian);
  elf.count = field(&header[wide ? 60 : 48], 2, bigEndian);
  const std::uint64_t wanted = wide ? 64 : 40;
  if (elf.count == 0 || elf.count > kMostSections || elf.entrySize < wanted ||
      sectionsAt > elf.fileSize || elf.count * elf.entrySize > elf.fileSize - sectionsAt)
    return std::nullopt;
  elf.table.resize(elf.count * elf.entrySize);
  if (!readAt(elf.fd.get(), sectionsAt, elf.table.data(), elf.table.size())) return std::nullopt;
  return elf;
}

}  // namespace

std::uint64_t symbolEntries(const std::string& path) {
  std::optional<Sections> elf = sectionsOf(path);
  if (!elf) return 0;
  std::uint64_t entries = 0;
  for (std::uint64_t i = 0; i < elf->count; ++i) {
    const auto type = elf->type(i);
    if (type != kSymtab && type != kDynsym) continue;
    if (elf->each(i) > 0) entries += elf->size(i) / elf->each(i);
  }
  return entries;
}

std::optional<std::string> soname(const std::string& path) {
  std::optional<Sections> elf = sectionsOf(path);
  if (!elf) return std::nullopt;
  for (std::uint64_t i = 0; i < elf->count; ++i) {
    if (elf->type(i) != kDynamic || !elf->inFile(i)) continue;
    const std::uint64_t strings = elf->link(i);
    if (strings >= elf->count || !elf->inFile(strings)) return std::nullopt;
    const std::uint64_t entry = 2 * static_cast<std::uint64_t>(elf->word());
    std::vector<unsigned char> dynamic(std::min<std::uint64_t>(elf->size(i), kMostDynamic));
    if (!readAt(elf->fd.get(), elf->offset(i), dynamic.data(), dynamic.size()))
      return std::nullopt;
    for (std::uint64_t at = 0; at + entry <= dynamic.size(); at += entry) {
      const std::uint64_t tag = field(&dynamic[at], elf->word(), elf->bigEndian);
      if (tag == kNull) break;
      if (tag != kSoname) continue;
      const std::uint64_t name = field(&dynamic[at + entry / 2], elf->word(), elf->bigEndian);
      if (name >= elf->size(strings)) return std::nullopt;
      std::string text(std::min<std::uint64_t>(elf->size(strings) - name, kLongestName), '\0');
      if (!readAt(elf->fd.get(), elf->offset(strings) + name, text.data(), text.size()))
        return std::nullopt;
      std::size_t end = text.find('\0');
      if (end == std::string::npos || end == 0) return std::nullopt;
      text.resize(end);
      return text;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ElfTables
