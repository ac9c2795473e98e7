// The symbol tables' size read from a file's section headers, against the
// entries readelf announces for the same file, and on files made here:
// 32- and 64-bit, either byte order, and headers that do not hold together.
#include "import/elf_tables.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The entries readelf announces in the titles of the file's symbol tables.
std::uint64_t announcedByReadelf(const std::string& path) {
  // LC_ALL=C keeps the titles in the English that the loop searches for, and -- stops a path from
  // being read as an option. The path stands in single quotes for the shell, so it must not hold
  // one itself.
  std::string command = "LC_ALL=C readelf -s -W -- '" + path + "'";
  FILE* listing = popen(command.c_str(), "r");
  if (!listing) return 0;
  std::uint64_t entries = 0;
  // Read without std::regex, which draws false -Wmaybe-uninitialized
  // warnings from GCC 12 in the sanitizers' build.
  constexpr std::string_view kTitle = "Symbol table '", kCount = "' contains ";
  char line[4096];
  while (std::fgets(line, sizeof line, listing)) {
    std::string_view text(line);
    std::size_t count = text.find(kCount);
    // strtoull stops at the first character that is not a digit, so "Symbol table '.dynsym'
    // contains 10 entries:" adds 10. A file with both a dynamic and a full table gets the sum of
    // the two.
    if (text.starts_with(kTitle) && count != std::string_view::npos)
      entries += std::strtoull(line + count + kCount.size(), nullptr, 10);
  }
  pclose(listing);
  return entries;
}

// A little ELF file: the file header and, at `sectionsAt`, one section
// header per (type, size, entry size), in the class and byte order asked.
std::vector<unsigned char> elfFile(bool wide, bool bigEndian,
                                   const std::vector<std::array<std::uint64_t, 3>>& sections,
                                   std::uint64_t sectionsAt = 0x100) {
  std::vector<unsigned char> bytes(0x100, 0);
  // Writes `value` in `width` bytes, growing the file when needed. The entry size 40 in two bytes
  // becomes 28 00 in little-endian order and 00 28 in big-endian, where byte i goes to the
  // mirrored place width - 1 - i.
  auto put = [&](std::size_t at, std::uint64_t value, int width) {
    if (bytes.size() < at + width) bytes.resize(at + width, 0);
    for (int i = 0; i < width; ++i)
      bytes[at + (bigEndian ? width - 1 - i : i)] = static_cast<unsigned char>(value >> (8 * i));
  };
  bytes[0] = 0x7f, bytes[1] = 'E', bytes[2] = 'L', bytes[3] = 'F';
  // The class and byte order are single bytes at the same place in both layouts, so they are set
  // directly; the offsets and widths of the later fields depend on them.
  bytes[4] = wide ? 2 : 1;
  bytes[5] = bigEndian ? 2 : 1;
  bytes[6] = 1;
  const int word = wide ? 8 : 4;
  const std::size_t entry = wide ? 64 : 40;
  put(wide ? 40 : 32, sectionsAt, word);            // e_shoff
  put(wide ? 58 : 46, entry, 2);                    // e_shentsize
  put(wide ? 60 : 48, sections.size(), 2);          // e_shnum
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t at = sectionsAt + i * entry;
    put(at + 4, sections[i][0], 4);                   // sh_type
    // Only type, size and entry size are filled in. The section's file offset stays 0 and no
    // symbols are written, so a count can come only from the headers.
    put(at + (wide ? 32 : 20), sections[i][1], word); // sh_size
    put(at + (wide ? 56 : 36), sections[i][2], word); // sh_entsize
  }
  if (bytes.size() < sectionsAt + sections.size() * entry)
    bytes.resize(sectionsAt + sections.size() * entry, 0);
  return bytes;
}

std::vector<unsigned char> testfilesBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, as the stream iterator then equals the end
  // at once.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ElfTablesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-elf.XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` must be a writable array and holds the real
    // path only after this call. A failure here makes gtest skip the test body.
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

TEST_F(ElfTablesTest, RealLibrariesHoldWhatReadelfAnnounces) {
  for (const std::string& path :
       {std::string(TOLVANE_IMPORT_FIXTURE), std::string("/bin/sh")}) {
    SCOPED_TRACE(path);
    const std::uint64_t announced = announcedByReadelf(path);
    // Without this, a readelf that could not be run would give 0, and 0 from symbolEntries would
    // then pass as agreement.
    ASSERT_GT(announced, 0u);
    EXPECT_EQ(ElfTables::symbolEntries(path), announced);
  }
}

TEST_F(ElfTablesTest, EveryClassAndByteOrderAndNoneThatDoesNotHoldTogether) {
  // Types 11 and 2 are the dynamic and the full symbol table: 240 / 24 = 10 and 7200 / 24 = 300,
  // together 310. The string table (type 3) would add 99 if it were counted by mistake.
  const std::vector<std::array<std::uint64_t, 3>> tables = {
      {0, 0, 0}, {11, 24 * 10, 24}, {1, 4096, 0}, {2, 24 * 300, 24}, {3, 99, 1}};
  const std::vector<std::array<std::uint64_t, 3>> tables32 = {
      {0, 0, 0}, {11, 16 * 10, 16}, {2, 16 * 300, 16}};
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::uint64_t entries;
  };
  std::vector<unsigned char> notElf = elfFile(true, false, tables);
  notElf[1] = 'X';
  std::vector<unsigned char> cut = elfFile(true, false, tables);
  // Leaves two of the five announced headers, the empty one and the dynamic table. The expected
  // result is 0, not the 10 entries that could still be read.
  cut.resize(0x100 + 64 * 2);
  std::vector<unsigned char> badClass = elfFile(true, false, tables);
  badClass[4] = 3;
  const Case cases[] = {
      {"64-bit, little-endian", elfFile(true, false, tables), 310},
      {"64-bit, big-endian", elfFile(true, true, tables), 310},
      {"32-bit, little-endian", elfFile(false, false, tables32), 310},
      {"32-bit, big-endian", elfFile(false, true, tables32), 310},
      {"a table with entries of size 0", elfFile(true, false, {{11, 240, 0}}), 0},
      {"no symbol table", elfFile(true, false, {{0, 0, 0}, {1, 100, 0}}), 0},
      {"no section headers", elfFile(true, false, {}), 0},
      {"not ELF", notElf, 0},
      {"section headers cut off", cut, 0},
      {"a class that is neither", badClass, 0},
      {"a file header cut off", {0x7f, 'E', 'L', 'F', 2, 1, 1}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ElfTables::symbolEntries(write("lib.so", c.bytes)), c.entries);
  }
  EXPECT_EQ(ElfTables::symbolEntries((dir_ / "missing.so").string()), 0u);
  EXPECT_EQ(ElfTables::symbolEntries(dir_.string()), 0u) << "a folder";
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so such an
  // open would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ElfTables::symbolEntries((dir_ / "fifo").string()), 0u) << "a FIFO, not waited on";
}

// The name readelf gives in the file's dynamic section, or empty.
std::string sonameByReadelf(const std::string& path) {
  std::string command = "LC_ALL=C readelf -d -W -- '" + path + "' 2>/dev/null";
  FILE* listing = popen(command.c_str(), "r");
  if (!listing) return "";
  std::string name;
  constexpr std::string_view kSoname = "(SONAME)", kName = "Library soname: [";
  char line[4096];
  while (std::fgets(line, sizeof line, listing)) {
    std::string_view text(line);
    std::size_t at = text.find(kName);
    std::size_t end = text.rfind(']');
    // kName holds no ']', so end > at also puts the bracket behind the whole prefix, and the
    // length below cannot wrap round. Empty brackets give an empty name.
    if (text.find(kSoname) != std::string_view::npos && at != std::string_view::npos &&
        end != std::string_view::npos && end > at)
      name = text.substr(at + kName.size(), end - at - kName.size());
  }
  pclose(listing);
  return name;
}

// The name a library gives itself, as readelf reads it: the fixture built
// here, the system's zlib, and a program, which has none.
TEST_F(ElfTablesTest, TheLibrarysOwnNameIsReadelfs) {
  for (const std::string& path : {std::string(TOLVANE_IMPORT_FIXTURE),
                                  std::string("/lib/x86_64-linux-gnu/libz.so.1"),
                                  std::string("/bin/sh")}) {
    SCOPED_TRACE(path);
    const std::string expected = sonameByReadelf(path);
    // value_or makes a missing name equal to the empty string that sonameByReadelf returns, also
    // when readelf fails. The fixed expectations after the loop do not depend on readelf and tell
    // nullopt from an empty name.
    EXPECT_EQ(ElfTables::soname(path).value_or(""), expected);
  }
  EXPECT_EQ(ElfTables::soname("/lib/x86_64-linux-gnu/libz.so.1"), "libz.so.1");
  EXPECT_EQ(ElfTables::soname("/bin/sh"), std::nullopt);
  EXPECT_EQ(ElfTables::soname((dir_ / "missing.so").string()), std::nullopt);
  EXPECT_EQ(ElfTables::soname(write("tables.so", elfFile(true, false, {{6, 64, 16}}))),
            std::nullopt) << "a dynamic section outside the file";
  std::vector<unsigned char> cut = testfilesBytes(TOLVANE_IMPORT_FIXTURE);
  // The file header at the start survives the cut, so the magic bytes alone cannot give the damage
  // away.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(ElfTables::soname(write("cut.so", cut)), std::nullopt) << "a file cut in half";
}

}  // namespace
