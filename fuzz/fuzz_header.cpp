// libFuzzer target: any library path, rows and chosen file name for the
// header builder and the extension rule.
#include "fuzz/header_check.hpp"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The extension rule lower-cases in the user's locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem =
      FuzzCheck::checkHeader(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "header check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
