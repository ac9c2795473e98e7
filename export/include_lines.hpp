// The fixed pieces of the include's lines that the export writes and the
// include's reader looks for when the file is opened again: one spelling
// each, so that a file Tolvane wrote always opens.
#pragma once

#include <string_view>

namespace IncludeLines {

// After the handle: "hLib_NAME = OpenLibrary (#PB_Any,\"PATH\")".
inline constexpr std::string_view kOpenLibrary = " = OpenLibrary (#PB_Any,\"";
// After a binding's variable: "VAR.proto_NAME = GetFunction (HANDLE,\"QUOTED\")".
inline constexpr std::string_view kGetFunction = " = GetFunction (";
// The heading of a header's part of the block, before the header's path.
inline constexpr std::string_view kHeaderHeading = "; From the C header ";

}  // namespace IncludeLines
