// The file the command line asks to open: none, one made absolute, and
// what cannot be opened (two files, a missing one, a folder, one without
// read permission) said in one sentence that names it.
#include "app/command_line.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

TEST(CommandLineTest, OneReadableFileIsOpenedAndAnythingElseIsTold) {
  testfiles::TempFolder folder("tolvane-command-line");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path().string();
  testfiles::writeFile(folder.path() / "mylib.pb", "x");
  testfiles::writeFile(folder.path() / "locked.so", "x");
  std::filesystem::permissions(folder.path() / "locked.so", std::filesystem::perms::none);
  const bool root = geteuid() == 0;  // reads whatever the mode says

  struct Case {
    std::vector<std::string> arguments;
    std::string working;
    std::optional<std::string> file;
    std::string problem;
  } const cases[] = {
      {{}, dir, std::nullopt, ""},
      {{dir + "/mylib.pb"}, "/", dir + "/mylib.pb", ""},
      {{"mylib.pb"}, dir, dir + "/mylib.pb", ""},
      {{"mylib.pb"}, dir + "/", dir + "/mylib.pb", ""},
      {{"a.so", "b.pb"}, dir, std::nullopt,
       "Tolvane opens one file at a time (a library or an include it wrote); 2 were given, "
       "and none was opened."},
      {{"gone.so"}, dir, std::nullopt, "Cannot open gone.so: No such file or directory."},
      {{dir}, "/", std::nullopt, "Cannot open " + dir + ": it is a folder."},
      {{""}, dir, std::nullopt, "An empty file name was given; nothing was opened."},
      {{"locked.so"}, dir, root ? std::optional(dir + "/locked.so") : std::nullopt,
       root ? "" : "Cannot open locked.so: Permission denied."},
  };
  for (const Case& c : cases) {
    CommandLine::Start start = CommandLine::fileToOpen(c.arguments, c.working);
    EXPECT_EQ(start.file, c.file) << testing::PrintToString(c.arguments);
    EXPECT_EQ(start.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
