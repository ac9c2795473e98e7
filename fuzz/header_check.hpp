// What must hold for any library path, rows and chosen file name given to
// the header builder and the extension rule: the file's bytes are single
// bytes of the text's characters up to U+00FF with no NUL, its lines end in
// CR LF and nothing else, one line per statement; the file name ends in a
// header extension. Shared by the fuzz target and the unit test that
// replays its findings.
#pragma once

#include <string>
#include <string_view>

namespace FuzzCheck {

// Reads a library path, rows and a chosen name out of `bytes` and checks the
// header built from them and the name the extension rule gives. Empty when
// everything holds; otherwise what did not.
std::string checkHeader(std::string_view bytes);

}  // namespace FuzzCheck
