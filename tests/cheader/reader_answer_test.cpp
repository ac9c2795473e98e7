// The header reader's answer: what it writes reads back as the same reading,
// and anything but one whole, well-formed answer reads as none.
#include "cheader/reader_answer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using CDeclarations::Constant;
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

Constant integer(const char* name, std::int64_t value, bool isUnsigned = false) {
  Constant constant;
  constant.name = name;
  constant.integer = value;
  constant.isUnsigned = isUnsigned;
  return constant;
}

Constant real(const char* name, double value) {
  Constant constant;
  constant.name = name;
  constant.kind = Constant::Kind::Real;
  constant.real = value;
  return constant;
}

Constant text(const char* name, std::string value) {
  Constant constant;
  constant.name = name;
  constant.kind = Constant::Kind::Text;
  constant.text = std::move(value);
  return constant;
}

// Every kind of value at its edges, and strings of every byte: each comes
// back the same, in its order.
TEST(ReaderAnswer, ConstantsReadBackTheSame) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  Reading reading = everyKind();
  reading.declarations.constants = {
      integer("Z_OK", 0),
      integer("Z_DEFAULT_COMPRESSION", -1),
      integer("MIN64", INT64_MIN),
      integer("MAX64", INT64_MAX),
      integer("G_MAXUINT64", -1, true),
      integer("TOP_BIT", INT64_MIN, true),
      integer("UINT_MAX", 4294967295, true),
      real("PI", 3.141592653589793),
      real("TENTH_FLOAT", 0.10000000149011612),
      real("TINY", 5e-324),
      real("HUGE", 1.7976931348623157e308),
      real("MINUS_ZERO", -0.0),
      text("ZLIB_VERSION", "1.2.13"),
      text("EMPTY", ""),
      text("ESCAPES", "tab\there\nnew\r\"quoted\" back\\slash \\x41 end\\"),
      text("EVERY_BYTE", everyByte),
      text("CAFE", "caf\xc3\xa9"),
  };
  std::string answer = ReaderAnswer::encode(reading);
  std::optional<Reading> back = ReaderAnswer::decode(answer);
  ASSERT_TRUE(back) << answer;
  EXPECT_EQ(back->declarations.constants, reading.declarations.constants);
  EXPECT_EQ(back->functions, reading.functions);
  EXPECT_TRUE(std::signbit(back->declarations.constants[11].real));
  // Cut short anywhere, the constants' lines too, it is no answer.
  for (std::size_t length = 0; length < answer.size(); ++length)
    ASSERT_FALSE(ReaderAnswer::decode(answer.substr(0, length))) << length;
}

TEST(ReaderAnswer, AMalformedConstantIsNoAnswer) {
  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string function = "function\tf\tint\tfixed\tx\tint\n";
  auto answer = [&](const std::string& line) { return head + function + line + "end 1\n"; };
  for (const char* good : {"constant\tA\tint\t-5\n", "constant\tA\tuint\t18446744073709551615\n",
                           "constant\tA\treal\t2.5e-3\n", "constant\tA\ttext\tx\\x09y\\x5c\n",
                           "constant\tA\ttext\t\n"})
    EXPECT_TRUE(ReaderAnswer::decode(answer(good))) << good;
  EXPECT_TRUE(ReaderAnswer::decode(head + "constant\tA\tint\t1\n" + function + "end 1\n"));

  const std::pair<const char*, std::string> cases[] = {
      {"no value", answer("constant\tA\tint\n")},
      {"a field too many", answer("constant\tA\tint\t1\t2\n")},
      {"no name", answer("constant\t\tint\t1\n")},
      {"an unknown kind", answer("constant\tA\tlong\t1\n")},
      {"an empty integer", answer("constant\tA\tint\t\n")},
      {"an integer with a plus", answer("constant\tA\tint\t+1\n")},
      {"an integer beyond 64 bits", answer("constant\tA\tint\t9223372036854775808\n")},
      {"a negative uint", answer("constant\tA\tuint\t-1\n")},
      {"a uint beyond 64 bits", answer("constant\tA\tuint\t18446744073709551616\n")},
      {"an integer in hex", answer("constant\tA\tint\t0x10\n")},
      {"an integer with a blank", answer("constant\tA\tint\t1 \n")},
      {"a real that is not a number", answer("constant\tA\treal\tpi\n")},
      {"an infinite real", answer("constant\tA\treal\tinf\n")},
      {"a NaN", answer("constant\tA\treal\tnan\n")},
      {"a real out of range", answer("constant\tA\treal\t1e999\n")},
      {"a real with a tail", answer("constant\tA\treal\t1.5x\n")},
      {"a raw control byte in a text", answer("constant\tA\ttext\ta\x01z\n")},
      {"a raw CR in a text", answer("constant\tA\ttext\ta\rz\n")},
      {"a raw DEL in a text", answer("constant\tA\ttext\ta\x7fz\n")},
      {"a lone backslash", answer("constant\tA\ttext\ta\\\n")},
      {"an unknown escape", answer("constant\tA\ttext\ta\\n\n")},
      {"a short escape", answer("constant\tA\ttext\t\\x4\n")},
      {"an upper-case escape", answer("constant\tA\ttext\t\\x4A\n")},
      {"a name given twice", answer("constant\tA\tint\t1\nconstant\tA\ttext\tx\n")},
      {"a constant of an unparsed header",
       "tolvane-header-reader 1\nstatus unparsed\nerrors 0\nconstant\tA\tint\t1\nend 0\n"},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(ReaderAnswer::decode(text)) << what;
}

}  // namespace
