/*
 * Judges a prototype by its flags and types alone; a Void result passes, a Void parameter does
 * not.
 */
#include "cheader/c_declarations.hpp"

namespace CDeclarations {

using TypeTable::CType;

bool Prototype::bindable() const {
  if (variadic || unprototyped || result == CType::Unbindable) return false;
  for (const auto& parameter : parameters)
    if (parameter.type == CType::Unbindable || parameter.type == CType::Void) return false;
  return true;
}

}  // namespace CDeclarations
