#include "cheader/fill_report.hpp"

#include "cheader/reader_process.hpp"

#include <cstddef>

namespace FillReport {

namespace {

// Only 1 takes the singular, so 0 gives "0 rows".
std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string errorLine(int errors) {
  return "clang reported " + count(errors, "error", "errors") +
         " while reading it; an include folder may be missing.";
}

// `line` on a line of its own after `text`. Appended rather than written
// as "\n" + line: GCC 12 at -O2 warns (-Wrestrict, wrongly) about the copy
// inside a literal + std::string&&.
void addLine(std::string& text, const std::string& line) {
  text += '\n';
  text += line;
}

// A line for the rows `names` that were left as they were: the count and
// `one` or `many` as it is one row or more, then the first ten names.
// `more`: rows left that are not among `names`.
std::string leftLine(const std::vector<std::string>& names, const std::string& one,
                     const std::string& many, int more = 0) {
  int n = static_cast<int>(names.size()) + more;
  std::string text = count(n, one.c_str(), many.c_str());
  text += n == 1 ? " was left as it was: " : " were left as they were: ";
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
    text += (i ? ", " : "") + names[i];
  if (std::size_t(n) > kNamed) text += " and " + std::to_string(std::size_t(n) - kNamed) + " more";
  return text + ".";
}

}  // namespace

std::string info(const Counts& counts) {
  std::string text = "Filled " + std::to_string(counts.filled) + " of " +
                     count(counts.rows, "row", "rows") + " from " + counts.header + ".";
  if (!counts.unbindable.empty())
    addLine(text, leftLine(counts.unbindable,
                           "declared function cannot be bound by a prototype and",
                           "declared functions cannot be bound by a prototype and"));
  // Clang reads an unknown type name as int: such a declaration would give
  // wrong types, so it is not used at all.
  if (!counts.invalid.empty())
    addLine(text, leftLine(counts.invalid,
                           "function could not be read because of clang's errors and",
                           "functions could not be read because of clang's errors and"));
  // A row the header would fill may have been typed by hand or filled from
  // an earlier header; both are kept.
  if (counts.kept > 0)
    addLine(text,
            count(counts.kept, "row that was already edited or filled in was kept as it is.",
                  "rows that were already edited or filled in were kept as they are."));
  // What still needs another header or a hand.
  if (!counts.undeclared.empty())
    addLine(text, leftLine(counts.undeclared, "row is not declared in " + counts.header + " and",
                           "rows are not declared in " + counts.header + " and",
                           counts.undeclaredMore));
  if (counts.errors > 0) addLine(text, errorLine(counts.errors));
  return text;
}

std::string noneDeclared(const std::string& header, int errors) {
  std::string text = header + " declares none of the functions in the list.";
  if (errors > 0) addLine(text, errorLine(errors));
  return text;
}

std::string unreadable(const std::string& header, Unreadable why) {
  switch (why) {
    case Unreadable::Missing: return header + " cannot be opened.";
    case Unreadable::Empty: return header + " is empty.";
    case Unreadable::NotText: return header + " is not a text file.";
    case Unreadable::Unparsed: return header + " cannot be read as a C header.";
    case Unreadable::NoLibclang:
      return "The C header reader (libclang) cannot be loaded; is libclang1-14 installed?";
    case Unreadable::NoReader:
      return "The C header reader (tolvane-header-reader) cannot be found or started.";
    case Unreadable::NoAnswer:
      return header + " cannot be read: the C header reader stopped without an answer.";
    case Unreadable::OverLimits:
      return header + " cannot be read: it needs more memory or time than Tolvane allows "
                      "the C header reader (" +
             std::to_string(ReaderProcess::kAddressSpaceLimit >> 30) + " GiB of memory, " +
             std::to_string(ReaderProcess::kCpuSecondsLimit) + " seconds).";
    case Unreadable::TooLong:
      return header + " cannot be read: the C header reader's answer is longer than Tolvane "
                      "takes (" + std::to_string(ReaderProcess::kAnswerLimit >> 20) + " MiB).";
  }
  return header + " cannot be read as a C header.";
}

}  // namespace FillReport
