// Rows of the function list print as their cells in failure messages.
#pragma once

#include "app/list/function_row.hpp"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const FunctionRow& row, std::ostream* out) {
  *out << (row.ticked ? "[x] " : "[ ] ") << testing::PrintToString(row.name) << " | "
       << testing::PrintToString(row.parameters) << " | "
       << testing::PrintToString(row.returnType);
}
