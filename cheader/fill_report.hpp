// The texts that tell how filling rows from a header went: the "Info" text
// with its counts and the "Error" texts. No toolkit here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace FillReport {

// How many names a line of the "Info" text gives before "and N more".
inline constexpr std::size_t kNamed = 10;

struct Counts {
  std::string header;  // the header's file name, as it is shown
  int filled = 0;      // rows given parameters and a return type
  int rows = 0;        // rows in the list
  // The rows still as imported that the header declares but no prototype
  // can call, in list order.
  std::vector<std::string> unbindable;
  // The rows still as imported whose declaration clang could not read
  // because of its errors, in list order.
  std::vector<std::string> invalid;
  int kept = 0;  // declared rows left alone: no longer as imported
  // The rows still as imported that the header does not declare, in list
  // order: the first ones by name (the text names ten), the rest counted.
  std::vector<std::string> undeclared;
  int undeclaredMore = 0;
  int errors = 0;  // errors clang reported
};

// The "Info" text: one line for the filled rows, then one line for each of
// the other counts that is not zero; the first ten unbindable, invalid and
// undeclared names are given. Lines are ended by "\n", the last one
// excepted.
std::string info(const Counts& counts);

// The "Error" text for a header that declares none of the list's functions,
// with the error count when clang reported any.
std::string noneDeclared(const std::string& header, int errors);

// Why a header could not be read at all.
enum class Unreadable {
  Missing,
  Empty,
  NotText,
  Unparsed,
  NoLibclang,
  NoReader,
  NoAnswer,
  OverLimits,  // the reader needed more memory or CPU time than it is given
  TooLong,     // the reader's answer was longer than is taken
};

// The "Error" text for a header clang could not read at all.
std::string unreadable(const std::string& header, Unreadable why);

}  // namespace FillReport
