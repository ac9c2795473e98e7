// One row of the function list as a plain value, for code that must not
// touch the toolkit (the header builder, tests).
#pragma once

#include <string>

struct FunctionRow {
  bool ticked = false;
  std::string name;        // column 0, "Function"
  std::string parameters;  // column 1, "Parameter(s)"
  std::string returnType;  // column 2, "Return-Type"

  bool operator==(const FunctionRow&) const = default;
};
