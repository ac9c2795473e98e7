/*
 * Checks how a filter text becomes names with pattern lists, and which starting folder is given
 * for the root, an ordinary and a deleted working directory; the folder tests change the directory
 * of the whole process and so put it back.
 */
#include "app/file_chooser_setup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

struct FilterCase {
  const char* text;
  std::vector<FileChooser::FilterSpec> expected;
};

TEST(FilterText, SplitsNamesAndPatterns) {
  // "*.*" comes out as "*", which also matches names without a dot; a name without patterns keeps
  // an empty list.
  const FilterCase cases[] = {
      {"SO-File|*.so|Any file|*.*", {{"SO-File", {"*.so"}}, {"Any file", {"*"}}}},
      {"PB-File|*.pb|PB-Include|*.pbi", {{"PB-File", {"*.pb"}}, {"PB-Include", {"*.pbi"}}}},
      {"Libraries|*.so;*.so.*;*.*", {{"Libraries", {"*.so", "*.so.*", "*"}}}},
      {"Only a name", {{"Only a name", {}}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileChooser::parseFilterText(c.text), c.expected) << c.text;
}

// Runs `body` in another working directory and comes back.
template <class F>
void inFolder(const std::filesystem::path& folder, F body) {
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  body();
  std::filesystem::current_path(before);
}

TEST(StartingFolder, IsTheWorkingDirectoryWithOneFinalSlash) {
  inFolder("/", [] { EXPECT_EQ(FileChooser::startingFolder(), "/"); });
  inFolder("/tmp", [] { EXPECT_EQ(FileChooser::startingFolder(), "/tmp/"); });
}

TEST(StartingFolder, IsEmptyWhenTheWorkingDirectoryIsGone) {
  char name[] = "/tmp/tolvane-cwd.XXXXXX";
  ASSERT_TRUE(mkdtemp(name));
  // Taken before the directory is removed, since current_path throws once the working directory no
  // longer exists.
  auto before = std::filesystem::current_path();
  ASSERT_EQ(chdir(name), 0);
  ASSERT_EQ(rmdir(name), 0);
  EXPECT_EQ(FileChooser::startingFolder(), "");
  std::filesystem::current_path(before);
}

}  // namespace
