// The header reader's answer: what it writes reads back as the same reading,
// and anything but one whole, well-formed answer reads as none.
#include "cheader/reader_answer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using CDeclarations::Prototype;
using CDeclarations::Reading;
using CDeclarations::Status;
using TypeTable::CType;

// Every type, every kind of declaration (one clang could not read among
// them), unnamed and non-ASCII names.
Reading everyKind() {
  Reading reading;
  reading.status = Status::Read;
  reading.errors = 25;
  reading.functions["all_types"] = {
      {{"b", CType::Bool},       {"uc", CType::UnsignedChar}, {"c", CType::Char},
       {"s", CType::Short},      {"us", CType::UnsignedShort}, {"i", CType::Int},
       {"l", CType::Long},       {"q", CType::LongLong},      {"f", CType::Float},
       {"d", CType::Double},     {"t", CType::Text},          {"", CType::Pointer},
       {"big", CType::Unbindable}},
      CType::Void, false, false};
  reading.functions["printf_like"] = {{{"format", CType::Text}}, CType::Int, true, false};
  reading.functions["old_style"] = {{}, CType::Double, false, true};
  reading.functions["no_parameters"] = {{}, CType::Pointer, false, false};
  reading.functions["not_read"] = {{}, CType::Unbindable, false, false, true};
  reading.functions["gr\xc3\xb6\xc3\x9f" "e"] = {{{"", CType::Int}, {"", CType::Int}},
                                                 CType::Unbindable, false, false};
  return reading;
}

TEST(ReaderAnswer, WhatIsWrittenReadsBackTheSame) {
  Reading unparsed;
  unparsed.status = Status::Unparsed;
  Reading empty;
  empty.status = Status::Read;
  for (const Reading& reading : {everyKind(), unparsed, empty}) {
    std::string answer = ReaderAnswer::encode(reading);
    std::optional<Reading> back = ReaderAnswer::decode(answer);
    ASSERT_TRUE(back) << answer;
    EXPECT_EQ(back->status, reading.status);
    EXPECT_EQ(back->errors, reading.errors);
    EXPECT_EQ(back->functions, reading.functions) << answer;
  }
}

// However short the reader's output was cut, even inside its last line.
TEST(ReaderAnswer, AnAnswerCutShortAnywhereIsNone) {
  std::string answer = ReaderAnswer::encode(everyKind());
  for (std::size_t length = 0; length < answer.size(); ++length)
    EXPECT_FALSE(ReaderAnswer::decode(answer.substr(0, length))) << length;
}

TEST(ReaderAnswer, AMalformedAnswerIsNone) {
  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string good = "function\tf\tint\tfixed\tx\tint\n";
  ASSERT_TRUE(ReaderAnswer::decode(head + good + "end 1\n"));
  const std::pair<const char*, std::string> cases[] = {
      {"another version", "tolvane-header-reader 2\nstatus read\nerrors 0\nend 0\n"},
      {"no first line", "status read\nerrors 0\nend 0\n"},
      {"unknown status", "tolvane-header-reader 1\nstatus fine\nerrors 0\nend 0\n"},
      {"status without a value", "tolvane-header-reader 1\nstatus\nerrors 0\nend 0\n"},
      {"no errors line", "tolvane-header-reader 1\nstatus read\nend 0\n"},
      {"negative errors", "tolvane-header-reader 1\nstatus read\nerrors -1\nend 0\n"},
      {"signed errors", "tolvane-header-reader 1\nstatus read\nerrors +1\nend 0\n"},
      {"errors not a number", "tolvane-header-reader 1\nstatus read\nerrors 1x\nend 0\n"},
      {"errors beyond an int", "tolvane-header-reader 1\nstatus read\nerrors 2147483648\nend 0\n"},
      {"two blanks", "tolvane-header-reader 1\nstatus  read\nerrors 0\nend 0\n"},
      {"unknown result type", head + "function\tf\tstruct\tfixed\nend 1\n"},
      {"unknown parameter type", head + "function\tf\tint\tfixed\tx\tint128\nend 1\n"},
      {"unknown kind", head + "function\tf\tint\tvarargs\nend 1\n"},
      {"an invalid one with a result", head + "function\tf\tint\tinvalid\nend 1\n"},
      {"an invalid one with parameters",
       head + "function\tf\tunbindable\tinvalid\tx\tint\nend 1\n"},
      {"a parameter without a type", head + "function\tf\tint\tfixed\tx\nend 1\n"},
      {"no kind", head + "function\tf\tint\nend 1\n"},
      {"an empty name", head + "function\t\tint\tfixed\nend 1\n"},
      {"a name given twice", head + good + good + "end 2\n"},
      {"an unknown line", head + "typedef\tf\tint\nend 1\n"},
      {"an empty line", head + good + "\nend 1\n"},
      {"fewer functions than told", head + good + "end 2\n"},
      {"more functions than told", head + good + "end 0\n"},
      {"no end", head + good},
      {"bytes after the end", head + good + "end 1\nfunction\tg\tint\tfixed\n"},
      {"two ends", head + good + "end 1\nend 1\n"},
      {"lines ended by CR LF", "tolvane-header-reader 1\r\nstatus read\r\nerrors 0\r\nend 0\r\n"},
      {"a function of an unparsed header",
       "tolvane-header-reader 1\nstatus unparsed\nerrors 0\n" + good + "end 1\n"},
      {"nothing", ""},
  };
  for (const auto& [what, answer] : cases) EXPECT_FALSE(ReaderAnswer::decode(answer)) << what;
}

// Only the wanted functions are kept, but every line must be well formed.
TEST(ReaderAnswer, KeepsTheWantedFunctionsAndChecksTheOthers) {
  const std::unordered_set<std::string_view> wanted = {"printf_like", "not_declared"};
  Reading reading = everyKind();
  std::optional<Reading> kept = ReaderAnswer::decode(ReaderAnswer::encode(reading), &wanted);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->functions,
            (std::unordered_map<std::string, Prototype>{
                {"printf_like", reading.functions["printf_like"]}}));
  EXPECT_EQ(kept->errors, 25);

  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string wantedLine = "function\tprintf_like\tint\tvariadic\tformat\ttext\n";
  const std::string other = "function\tother\tint\tfixed\n";
  ASSERT_TRUE(ReaderAnswer::decode(head + wantedLine + other + "end 2\n", &wanted));
  EXPECT_FALSE(ReaderAnswer::decode(head + wantedLine + other + other + "end 3\n", &wanted));
  EXPECT_FALSE(ReaderAnswer::decode(
      head + wantedLine + "function\tother\tint\tfixed\tx\tstruct\nend 2\n", &wanted));
  EXPECT_FALSE(ReaderAnswer::decode(head + wantedLine + other + "end 1\n", &wanted));
}

}  // namespace
