#include "import/elf_tables.hpp"

#include "util/unique.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace ElfTables {

namespace {

constexpr std::uint32_t kSymtab = 2;   // SHT_SYMTAB
constexpr std::uint32_t kDynsym = 11;  // SHT_DYNSYM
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

}  // namespace

std::uint64_t symbolEntries(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);

  std::array<unsigned char, 64> header{};
  if (!readAt(fd.get(), 0, header.data(), 16) || std::memcmp(header.data(), "\x7f" "ELF", 4) != 0)
    return 0;
  const bool wide = header[4] == 2;        // ELFCLASS64
  const bool bigEndian = header[5] == 2;   // ELFDATA2MSB
  if ((header[4] != 1 && !wide) || (header[5] != 1 && !bigEndian)) return 0;
  const std::size_t headerSize = wide ? 64 : 52;
  if (!readAt(fd.get(), 0, header.data(), headerSize)) return 0;

  const int word = wide ? 8 : 4;  // an address or offset
  const std::uint64_t sectionsAt = field(&header[wide ? 40 : 32], word, bigEndian);
  const std::uint64_t entrySize = field(&header[wide ? 58 : 46], 2, bigEndian);
  const std::uint64_t sections = field(&header[wide ? 60 : 48], 2, bigEndian);
  const std::uint64_t wanted = wide ? 64 : 40;
  if (sections == 0 || sections > kMostSections || entrySize < wanted || sectionsAt > fileSize ||
      sections * entrySize > fileSize - sectionsAt)
    return 0;

  std::vector<unsigned char> table(sections * entrySize);
  if (!readAt(fd.get(), sectionsAt, table.data(), table.size())) return 0;
  std::uint64_t entries = 0;
  for (std::uint64_t i = 0; i < sections; ++i) {
    const unsigned char* section = &table[i * entrySize];
    const auto type = field(section + 4, 4, bigEndian);
    if (type != kSymtab && type != kDynsym) continue;
    const std::uint64_t size = field(section + (wide ? 32 : 20), word, bigEndian);
    const std::uint64_t each = field(section + (wide ? 56 : 36), word, bigEndian);
    if (each > 0) entries += size / each;
  }
  return entries;
}

}  // namespace ElfTables
