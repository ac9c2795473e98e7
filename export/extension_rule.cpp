/*
 * Both entry points lower-case the name and take the extension of its last path component; the
 * saving one appends a suffix only when the other recognises none.
 */
#include "export/extension_rule.hpp"

#include "util/text.hpp"

#include <cwctype>
#include <optional>
#include <string_view>

namespace ExtensionRule {

namespace {

// The name's characters lower-cased. A byte outside well-formed UTF-8 is
// kept as a character no letter folds to, so it never matches.
std::u32string lowerCased(std::string_view name) {
  std::u32string lowered;
  lowered.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    Text::Decoded decoded = Text::decodeAt(name, pos);
    // Length 0 marks an ill-formed byte, so the position is moved by hand; adding the length would
    // loop forever.
    if (decoded.length == 0) {
      lowered += Text::kReplacement;
      ++pos;
      continue;
    }
    lowered += static_cast<char32_t>(std::towlower(static_cast<wint_t>(decoded.character)));
    pos += decoded.length;
  }
  return lowered;
}

std::u32string extensionOf(const std::u32string& name) {
  // Cutting at the slash first keeps a folder's dot from counting: "/a.pb/list" has no extension.
  auto slash = name.rfind(U'/');
  std::u32string component = slash == std::u32string::npos ? name : name.substr(slash + 1);
  auto dot = component.rfind(U'.');
  if (dot == std::u32string::npos) return {};
  std::u32string extension = component.substr(dot + 1);
  // Without a quote, find gives npos and the whole extension stays.
  return extension.substr(0, extension.find(U'"'));
}

}  // namespace

std::optional<int> headerFilterOf(const std::string& name) {
  std::u32string extension = extensionOf(lowerCased(name));
  if (extension == U"pb") return 0;
  if (extension == U"pbi") return 1;
  return std::nullopt;
}

std::string withHeaderExtension(const std::string& chosenName, int filterIndex) {
  if (headerFilterOf(chosenName)) return chosenName;
  // An unrecognised extension is kept, not replaced: "notes.txt" with filter 1 becomes
  // "notes.txt.pbi".
  return Text::trimSpaces(chosenName) + (filterIndex != 0 ? ".pbi" : ".pb");
}

}  // namespace ExtensionRule
