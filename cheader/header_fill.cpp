#include "cheader/header_fill.hpp"

// A stand-in until the reader is built: it reads nothing.
namespace HeaderFill {

Filling fill(const std::vector<FunctionRow>&, const std::string&, const std::string&) {
  return {false, "The header could not be read.", {}};
}

std::string startingFolder(const std::string&) { return "/usr/include/"; }

}  // namespace HeaderFill
