// What reading a C header gives: the prototypes of the functions it declares
// (what it includes counts as declared) and how the reading went. Shared by
// the program and the header reader it runs. No toolkit here.
#pragma once

#include "cheader/type_table.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace CDeclarations {

// One declared parameter: its name as written (empty when unnamed) and its
// type as a prototype sees it (an array or a function is a pointer).
struct Parameter {
  std::string name;
  TypeTable::CType type = TypeTable::CType::Unbindable;

  bool operator==(const Parameter&) const = default;
};

// One declared function, from its first declaration in the unit.
struct Prototype {
  std::vector<Parameter> parameters;
  TypeTable::CType result = TypeTable::CType::Unbindable;
  bool variadic = false;
  bool unprototyped = false;  // declared as `f()`: the parameters are not told
  // Clang marked the declaration or a type in it invalid (an error in the
  // header, such as a type name it does not know and reads as int): nothing
  // else is told, and the rest keeps its defaults.
  bool invalid = false;

  // False when no prototype can call it: variadic, without a parameter list,
  // or passing or returning a type outside the table.
  bool bindable() const;

  bool operator==(const Prototype&) const = default;
};

enum class Status {
  Read,        // parsed; `errors` tells how well
  Missing,     // no such file, or not a regular file that can be opened
  Empty,       // nothing but white space
  NotText,     // holds a NUL byte: a binary file
  Unparsed,    // libclang gave no unit at all
  NoLibclang,  // the header reader cannot load libclang
  NoReader,    // the header reader is not installed or cannot be started
  NoAnswer,    // the header reader ended without a whole answer
  OverLimits,  // the header reader needed more memory or time than it is given
  TooLong,     // the header reader's answer was longer than is taken
  Stopped,     // stopped on request before the answer was in
};

struct Reading {
  Status status = Status::Unparsed;
  int errors = 0;  // diagnostics of severity error or fatal, all of them
  // The declared functions by name (only the wanted ones, where a caller
  // names them).
  std::unordered_map<std::string, Prototype> functions;
};

}  // namespace CDeclarations
