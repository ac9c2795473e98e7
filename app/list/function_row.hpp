// One row of the function list as a plain value, for code that must not
// touch the toolkit (the header builder, the header reading, tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The list's columns, in the order the window shows them: what
// FunctionList's cellText and setCellText take.
enum ListColumn : int {
  kFunctionColumn = 0,    // the export tick and the name, "Function"
  kParametersColumn = 1,  // "Parameter(s)"
  kReturnTypeColumn = 2,  // "Return-Type"
  kColumnCount = 3,
};

// The Return-Type every imported row starts with (and no parameters): a row
// that still holds it has not been typed since the import.
inline constexpr std::string_view kImportedReturnType = "Long";

struct FunctionRow {
  bool ticked = false;
  std::string name;        // kFunctionColumn
  std::string parameters;  // kParametersColumn
  std::string returnType;  // kReturnTypeColumn

  bool operator==(const FunctionRow&) const = default;
};

// New texts for one row: its Parameter(s) and, when given, its Return-Type
// (a row whose function returns nothing keeps its own).
struct RowChange {
  int row = 0;
  std::string parameters;
  std::optional<std::string> returnType;

  bool operator==(const RowChange&) const = default;
};
