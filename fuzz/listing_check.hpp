// What must hold for any bytes read as readelf's listing: the streaming
// parser gives the same names however the bytes are split, and the same
// names as a plain, slow reading of the listing rules. Shared by the fuzz
// target and the unit test that replays its findings.
#pragma once

#include <string>
#include <string_view>

namespace FuzzCheck {

// Runs the listing in `bytes` through the parser, whole and in splits drawn
// from the bytes themselves, in a UTF-8 and in the C locale. Empty when all
// agree with each other and with the plain reading; otherwise what differed.
std::string checkListing(std::string_view bytes);

}  // namespace FuzzCheck
