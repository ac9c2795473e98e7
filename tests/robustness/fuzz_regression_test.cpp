// The fuzzers' checks on the inputs they start from and on every input with
// which they once found a fault: each must pass in the normal test run.
#include "fuzz/header_check.hpp"
#include "fuzz/listing_check.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using testfiles::readFile;

// The files of `folders` (that end in `suffix`, when given), sorted.
std::vector<fs::path> filesIn(std::initializer_list<fs::path> folders,
                              const std::string& suffix = "") {
  std::vector<fs::path> files;
  for (const auto& folder : folders)
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().string().ends_with(suffix))
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path kFuzz = TOLVANE_FUZZ_DIR;

TEST(FuzzRegression, Listings) {
  auto files = filesIn({kFuzz / "corpus/listing", kFuzz / "regressions/listing"});
  for (const auto& file : filesIn({TOLVANE_LISTINGS_DIR}, ".listing")) files.push_back(file);
  ASSERT_FALSE(files.empty());
  for (const auto& file : files)
    EXPECT_EQ(FuzzCheck::checkListing(readFile(file)), "") << file;
}

TEST(FuzzRegression, Headers) {
  // As in the fuzz target: the extension rule lower-cases in a UTF-8 locale.
  ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
  auto files = filesIn({kFuzz / "corpus/header", kFuzz / "regressions/header"});
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) EXPECT_EQ(FuzzCheck::checkHeader(readFile(file)), "") << file;
  std::setlocale(LC_ALL, "C");
}

}  // namespace
