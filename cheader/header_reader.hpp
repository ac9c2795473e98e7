// A C header read by libclang: the prototypes of the functions it declares
// (what it includes counts as declared), and how the reading went. No
// toolkit here.
#pragma once

#include "cheader/type_table.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace HeaderReader {

// One declared parameter: its name as written (empty when unnamed) and its
// type as a prototype sees it (an array or a function is a pointer).
struct Parameter {
  std::string name;
  TypeTable::CType type = TypeTable::CType::Unbindable;
};

// One declared function, from its first declaration in the unit.
struct Prototype {
  std::vector<Parameter> parameters;
  TypeTable::CType result = TypeTable::CType::Unbindable;
  bool variadic = false;
  bool unprototyped = false;  // declared as `f()`: the parameters are not told

  // False when no prototype can call it: variadic, without a parameter list,
  // or passing or returning a type outside the table.
  bool bindable() const;
};

enum class Status {
  Read,          // parsed; `errors` tells how well
  Missing,       // no such file, or not a regular file that can be opened
  Empty,         // nothing but white space
  NotText,       // holds a NUL byte: a binary file
  Unparsed,      // libclang gave no unit at all
  NoLibclang,    // libclang is not installed or lacks a function
};

struct Reading {
  Status status = Status::Unparsed;
  int errors = 0;  // diagnostics of severity error or fatal, all of them
  // The wanted names that the unit declares as functions.
  std::unordered_map<std::string, Prototype> functions;
};

// Parses `header` (file-system bytes) as C with `flags` added to clang's
// command line (besides the header's own folder and clang's resource
// folder, which are always given), function bodies skipped, going on past
// errors. Only functions named in `wanted` are looked at. Every libclang
// object is freed before it returns.
Reading read(const std::string& header, const std::vector<std::string>& flags,
             const std::unordered_set<std::string_view>& wanted);

}  // namespace HeaderReader
