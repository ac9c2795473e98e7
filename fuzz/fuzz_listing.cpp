// libFuzzer target: any bytes as readelf's listing.
#include "fuzz/listing_check.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem =
      FuzzCheck::checkListing(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "listing check failed: %s\n", problem.c_str());
    // The abort is the crash by which libFuzzer notices the failed check and saves the input that
    // caused it.
    std::abort();
  }
  // Zero leaves the input eligible for libFuzzer's corpus.
  return 0;
}
