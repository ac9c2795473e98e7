// Reading back an include file a test had written: its bytes, and a test
// failure for every rule of the language the file breaks
// (PureBasicCheck::problems), so that no written file goes unchecked.
#pragma once

#include "support/files.hpp"
#include "support/purebasic_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testfiles {

inline std::string readCheckedHeader(const std::filesystem::path& path) {
  std::string bytes = readFile(path);
  for (const std::string& problem : PureBasicCheck::problems(bytes))
    ADD_FAILURE() << path.string() << " is not valid PureBasic: " << problem;
  return bytes;
}

}  // namespace testfiles
