// The name an export writes to, settled from the name chosen in the save
// dialog. Toolkit-free, so the rule is tested without a display.
#pragma once

#include <optional>
#include <string>

namespace ExtensionRule {

// `chosenName` unchanged when the extension of its last component (after the
// last ".", up to the end or a double quote) lower-cases to "pb" or "pbi";
// otherwise the name without spaces at either end, with ".pbi" appended when
// `filterIndex` is not 0 and ".pb" when it is. Lower-casing is towlower in
// the current locale on the UTF-8 decoded characters.
std::string withHeaderExtension(const std::string& chosenName, int filterIndex);

// The save dialog's filter index for a name whose extension (as
// withHeaderExtension reads it) is "pb" (0) or "pbi" (1), case aside;
// nullopt for any other name: what the open dialog tells an include by.
std::optional<int> headerFilterOf(const std::string& name);

}  // namespace ExtensionRule
