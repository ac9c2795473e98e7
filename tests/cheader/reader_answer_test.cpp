// The header reader's answer: what it writes reads back as the same reading,
// and anything but one whole, well-formed answer reads as none.
#include "cheader/reader_answer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace {

using CDeclarations::Constant;
using CDeclarations::Prototype;
using CDeclarations::Reading;
using CDeclarations::Status;
using TypeTable::CType;
using CDeclarations::Declarations;
using CDeclarations::TypeUse;
using Kind = TypeUse::Kind;

// Every type, every kind of declaration (one clang could not read among
// them), unnamed and non-ASCII names.
Reading everyKind() {
  // The base for most tests here: withDeclarations adds to it, and the cut and chunk tests run
  // over its encoded form.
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
  // The first flag after the result marks a variadic function, the second an old-style one without
  // a prototype, and the last, set for not_read, one that could not be read. Such a function
  // carries no parameters and an unbindable result, the only form decode accepts for it.
  reading.functions["printf_like"] = {{{"format", CType::Text}}, CType::Int, true, false};
  reading.functions["old_style"] = {{}, CType::Double, false, true};
  reading.functions["no_parameters"] = {{}, CType::Pointer, false, false};
  reading.functions["not_read"] = {{}, CType::Unbindable, false, false, true};
  // The literal is split before the "e" because a hex escape takes every hex digit that follows:
  // written in one piece, \x9f would swallow the letter and no longer fit a char.
  reading.functions["gr\xc3\xb6\xc3\x9f" "e"] = {{{"", CType::Int}, {"", CType::Int}},
                                                 CType::Unbindable, false, false};
  return reading;
}

TEST(ReaderAnswer, WhatIsWrittenReadsBackTheSame) {
  Reading unparsed;
  unparsed.status = Status::Unparsed;
  Reading empty;
  empty.status = Status::Read;
  // The last two readings both have no functions, so only the status tells a header that could not
  // be parsed from one that was read and declares nothing.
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
  // The lengths run from 0 to one byte short of the whole. The longest cut lacks just the final
  // line feed, so an "end" line counts only once it is terminated; otherwise a count cut in the
  // middle could pass for a smaller one.
  std::string answer = ReaderAnswer::encode(everyKind());
  for (std::size_t length = 0; length < answer.size(); ++length)
    EXPECT_FALSE(ReaderAnswer::decode(answer.substr(0, length))) << length;
}

TEST(ReaderAnswer, AMalformedAnswerIsNone) {
  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string good = "function\tf\tint\tfixed\tx\tint\n";
  // The unaltered answer must be read first, or the refusals below would prove nothing. The fields
  // of a function line are its name, result and kind, followed by a name and a type for each
  // parameter.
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
      {"functions told twice", head + good + "functions 1\nfunctions 1\nend 1\n"},
      {"fewer functions than the functions line tells", head + good + "functions 2\nend 1\n"},
      {"a function after the functions line", head + "functions 0\n" + good + "end 1\n"},
      {"a functions line without a count", head + good + "functions\nend 1\n"},
  };
  for (const auto& [what, answer] : cases) EXPECT_FALSE(ReaderAnswer::decode(answer)) << what;
  // The counterpart to the refused "functions" lines above. The line may be left out, as in the
  // first answer of this test, but when it is there its count must match the function lines before
  // it, and no function may follow it.
  ASSERT_TRUE(ReaderAnswer::decode(head + good + "functions 1\nend 1\n"));
}

// Only the wanted functions are kept, but every line must be well formed.
TEST(ReaderAnswer, KeepsTheWantedFunctionsAndChecksTheOthers) {
  // "not_declared" appears nowhere in the answer: a wanted name that is missing is simply not in
  // the result and does not make the answer malformed. The set holds views, so the names must
  // outlive it; literals do.
  const std::unordered_set<std::string_view> wanted = {"printf_like", "not_declared"};
  Reading reading = everyKind();
  std::optional<Reading> kept = ReaderAnswer::decode(ReaderAnswer::encode(reading), &wanted);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->functions,
            (std::unordered_map<std::string, Prototype>{
                {"printf_like", reading.functions["printf_like"]}}));
  // The number of errors belongs to the whole header and is not reduced with the functions.
  EXPECT_EQ(kept->errors, 25);

  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string wantedLine = "function\tprintf_like\tint\tvariadic\tformat\ttext\n";
  const std::string other = "function\tother\tint\tfixed\n";
  // The count after "end" is of the function lines in the answer, not of those kept: two lines are
  // told here though only printf_like is kept.
  ASSERT_TRUE(ReaderAnswer::decode(head + wantedLine + other + "end 2\n", &wanted));
  // The unwanted names must still be remembered while reading, since one given twice is refused
  // even though neither line would be kept.
  EXPECT_FALSE(ReaderAnswer::decode(head + wantedLine + other + other + "end 3\n", &wanted));
  EXPECT_FALSE(ReaderAnswer::decode(
      head + wantedLine + "function\tother\tint\tfixed\tx\tstruct\nend 2\n", &wanted));
  // Exactly one function is kept here, but two lines were given, so an "end 1" that fits only the
  // kept ones is refused.
  EXPECT_FALSE(ReaderAnswer::decode(head + wantedLine + other + "end 1\n", &wanted));
}

// The value is passed as 64 bits whatever its sign: -1 with isUnsigned set stands for
// 18446744073709551615. The kind is not set, so this helper leans on a new Constant being an
// integer.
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

// Takes a std::string so that a value can hold zero bytes, as everyByte does; a plain C string
// would end at the first of them.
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
  // Among the 256 bytes are the tab and the line feed, which separate the fields and lines of an
  // answer, and the backslash that starts an escape. A text comes back whole only if these are
  // escaped when written.
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  Reading reading = everyKind();
  // The values sit at the limits: both ends of the signed range, the top bit read as unsigned
  // 9223372036854775808, the smallest denormal and the largest finite double. TENTH_FLOAT is 0.1f
  // widened to double, which comes back equal only if enough digits are written.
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
  // -0.0 == 0.0 holds, so the comparison of the constants cannot notice a lost sign. Index 11 is
  // MINUS_ZERO; a constant added before it in the list moves it.
  EXPECT_TRUE(std::signbit(back->declarations.constants[11].real));
  // Cut short anywhere, the constants' lines too, it is no answer.
  for (std::size_t length = 0; length < answer.size(); ++length)
    ASSERT_FALSE(ReaderAnswer::decode(answer.substr(0, length))) << length;
}

TEST(ReaderAnswer, AMalformedConstantIsNoAnswer) {
  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string function = "function\tf\tint\tfixed\tx\tint\n";
  // The "end" count covers functions only, so it stays 1 however many constant lines are put in.
  auto answer = [&](const std::string& line) { return head + function + line + "end 1\n"; };
  // The accepted forms mark the border to the refused ones: 18446744073709551615 is the largest
  // uint, escapes are \x with two lower-case hex digits, and a text may be empty where an integer
  // may not.
  for (const char* good : {"constant\tA\tint\t-5\n", "constant\tA\tuint\t18446744073709551615\n",
                           "constant\tA\treal\t2.5e-3\n", "constant\tA\ttext\tx\\x09y\\x5c\n",
                           "constant\tA\ttext\t\n"})
    EXPECT_TRUE(ReaderAnswer::decode(answer(good))) << good;
  // A constant may also come before the functions; no order between these two kinds of line is
  // required.
  EXPECT_TRUE(ReaderAnswer::decode(head + "constant\tA\tint\t1\n" + function + "end 1\n"));

  // The integers beyond 64 bits are each one past the last that fits, 9223372036854775808 for int
  // and 18446744073709551616 for uint. Names are unique across kinds, so an int and a text both
  // called A clash.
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

// Declarations of every line kind and type word: records 0 (reached by a
// pointer), 1 (held by 0), 2 (anonymous, held by 1), 3 (opaque, pointed to
// by a function and by a field), 4 (returned by another function); enums
// and callbacks of each.
TypeUse indexed(Kind kind, CType type, std::uint32_t index = 0, std::uint64_t count = 0,
                std::vector<TypeUse> element = {}) {
  // Which members count depends on the kind: `index` is a place in the table of records, enums or
  // callbacks, `count` an array's length, and `element` holds the one type an array is made of.
  // pointsToRecord is not set here; the caller does that where it is needed.
  TypeUse use;
  use.kind = kind;
  use.scalar = type;
  use.index = index;
  use.count = count;
  use.element = std::move(element);
  return use;
}
// An unbindable type has a kind of its own, so it must not be built as a Scalar, or it would not
// equal what is read back.
TypeUse scalar(CType type) {
  return indexed(type == CType::Unbindable ? Kind::Unbindable : Kind::Scalar, type);
}
TypeUse pointer() { return indexed(Kind::Pointer, CType::Pointer); }

// The indices used below are positions in d.records, d.enums and d.callbacks, so moving or
// inserting an entry there means changing every use that refers to it.
Reading withDeclarations() {
  Reading reading = everyKind();
  Declarations& d = reading.declarations;
  // Index 0 is also what a plain pointer has, so only pointsToRecord tells a pointer to the first
  // record from one that leads to no record.
  TypeUse toRecord = indexed(Kind::Pointer, CType::Pointer, 0);
  toRecord.pointsToRecord = true;
  // An array of arrays is nested from the outside in: 3 elements, each an array of 4 ints, as int
  // grid[3][4] would be.
  TypeUse grid = indexed(Kind::Array, CType::Pointer, 0, 3,
                         {indexed(Kind::Array, CType::Pointer, 0, 4, {scalar(CType::Int)})});
  // The array holds its two records by value, so whoever keeps the record with this field must
  // keep record 2 as well, though it is reached only through an element.
  TypeUse records =
      indexed(Kind::Array, CType::Pointer, 0, 2, {indexed(Kind::Record, CType::Unbindable, 2)});
  TypeUse flexible = indexed(Kind::Array, CType::Pointer, 0, 0, {scalar(CType::Char)});
  // For an unbindable type the count is its size in bytes, here 16. An answer may give it only for
  // a field; in a function's declaration it is refused.
  TypeUse wide = indexed(Kind::Unbindable, CType::Unbindable, 0, 16);
  TypeUse toOpaque = indexed(Kind::Pointer, CType::Pointer, 3);
  toOpaque.pointsToRecord = true;
  // There must be as many types here as all_types has parameters in its function line, 13, but
  // they are not compared with each other: the first is a bool there and a pointer to a record
  // here.
  d.functions["all_types"] = {"void all_types(_Bool b, unsigned char uc, char c, ...)", scalar(CType::Void),
                              {toRecord, indexed(Kind::Enum, CType::Long, 1),
                               indexed(Kind::Callback, CType::Pointer, 0), scalar(CType::Text),
                               pointer(), scalar(CType::Unbindable), toOpaque,
                               scalar(CType::Long), scalar(CType::LongLong), scalar(CType::Float),
                               scalar(CType::Double), scalar(CType::Text), pointer()}};
  d.functions["printf_like"] = {"int printf_like(const char *format, ...)", scalar(CType::Int),
                                {scalar(CType::Text)}};
  d.functions["gr\xc3\xb6\xc3\x9f" "e"] = {"struct s gr\xc3\xb6\xc3\x9f" "e(int, int)",
                                           indexed(Kind::Record, CType::Unbindable, 4),
                                           {scalar(CType::Int), scalar(CType::Int)}};
  // After the name come whether it is a union, whether its layout is known, size and alignment in
  // bytes, and the fields. Field offsets are in bits: the 16 bytes of inner end at 128, where
  // handle starts, and the 3 bits of flags from 192 put the next field at 195. The last number is
  // the bit width, -1 for an ordinary field. An opaque record has size and alignment 0 and no
  // fields.
  d.records = {
      {"outer", false, true, 64, 8,
       {{"inner", indexed(Kind::Record, CType::Unbindable, 1), 0, -1},
        {"handle", pointer(), 128, -1},
        {"flags", scalar(CType::Int), 192, 3},
        {"", scalar(CType::Int), 195, 0},
        {"grid", grid, 256, -1},
        {"wide", wide, 0, -1}}},
      {"inner", true, true, 16, 8,
       {{"", records, 0, -1}, {"text", scalar(CType::Text), 0, -1},
        {"kind", indexed(Kind::Enum, CType::Int, 0), 0, -1},
        {"done", indexed(Kind::Callback, CType::Pointer, 1), 0, -1},
        {"tail", flexible, 64, -1}}},
      {"", false, true, 4, 4, {{"x", scalar(CType::Short), 0, -1}, {"y", scalar(CType::Short), 16, -1}}},
      {"opaque", false, false, 0, 0, {}},
      {"returned", true, true, 4, 4, {{"k", indexed(Kind::Enum, CType::Int, 2), 0, -1},
                                           {"c", indexed(Kind::Callback, CType::Pointer, 2), 0, -1}}},
  };
  // The values of the second enum are the two ends of the signed 64-bit range. The first enum is
  // used by a field of inner, the second by a parameter of all_types and the third only by the
  // record returned.
  d.enums = {{"small", CType::Int, {{"A", 0}, {"B", -3}}},
             {"wide", CType::Long, {{"LEAST", INT64_MIN}, {"MOST", INT64_MAX}}},
             {"", CType::UnsignedChar, {{"OF_THE_OTHER", 1}}}};
  // The last flag marks a variadic callback. The third entry is in use despite its name: a field
  // of returned refers to it, which KeepsWhatTheWantedFunctionsReach depends on.
  d.callbacks = {{"compare", scalar(CType::Int),
                  {{"left", pointer()}, {"", scalar(CType::Double)}}, false},
                 {"", scalar(CType::Void), {{"format", scalar(CType::Text)}}, true},
                 {"unused", scalar(CType::Unbindable), {}, false}};
  return reading;
}

TEST(ReaderAnswer, DeclarationsReadBackTheSame) {
  Reading reading = withDeclarations();
  std::string answer = ReaderAnswer::encode(reading);
  std::optional<Reading> back = ReaderAnswer::decode(answer);
  ASSERT_TRUE(back) << answer;
  // The tables are compared one by one before the whole, so that a failure names the table that
  // differs.
  EXPECT_EQ(back->declarations.functions, reading.declarations.functions);
  EXPECT_EQ(back->declarations.records, reading.declarations.records);
  EXPECT_EQ(back->declarations.enums, reading.declarations.enums);
  EXPECT_EQ(back->declarations.callbacks, reading.declarations.callbacks);
  EXPECT_EQ(back->declarations, reading.declarations) << answer;
  EXPECT_EQ(back->functions, reading.functions);
  for (std::size_t length = 0; length < answer.size(); ++length)
    EXPECT_FALSE(ReaderAnswer::decode(answer.substr(0, length))) << length;
}

// The answer as it comes from the pipe, in chunks cut anywhere (within a
// line, right after one, a byte at a time): it reads as the whole answer
// read at once, the wanted functions kept the same way; cut short, or with
// bytes after its end, it is none.
TEST(ReaderAnswer, AnAnswerTakenInChunksReadsAsTheWhole) {
  Reading reading = withDeclarations();
  // The line feed in this text must be escaped in the answer; raw, it would look like the end of a
  // line to a decoder that splits the chunks into lines.
  reading.declarations.constants = {integer("Z_OK", 0), text("VERSION", "1.2\n")};
  const std::string answer = ReaderAnswer::encode(reading);
  const std::unordered_set<std::string_view> wanted = {"all_types"};
  // The first `length` bytes, the first chunk `first` bytes long, the
  // others `size` bytes.
  auto taken = [&](std::size_t length, std::size_t first, std::size_t size,
                   const std::unordered_set<std::string_view>* only) {
    // A fresh Decoding for each run, since it gathers state from one take to the next and finish
    // is asked once, after the last chunk.
    ReaderAnswer::Decoding decoding(only);
    std::string_view bytes(answer.data(), length);
    first = std::min(first, length);
    // With `first` at 0 this hands over an empty chunk, which must change nothing. When it covers
    // the whole length, the loop below does not run at all.
    decoding.take(bytes.substr(0, first));
    for (std::size_t at = first; at < length; at += size) decoding.take(bytes.substr(at, size));
    return decoding.finish();
  };
  // Both sides must hold a reading: two empty results count as different, so a decoding that fails
  // everywhere cannot pass as equal.
  auto same = [](const std::optional<Reading>& a, const std::optional<Reading>& b) {
    return a && b && a->status == b->status && a->errors == b->errors &&
           a->functions == b->functions && a->declarations == b->declarations;
  };
  const std::optional<Reading> whole = ReaderAnswer::decode(answer);
  const std::optional<Reading> kept = ReaderAnswer::decode(answer, &wanted);
  ASSERT_TRUE(whole && kept);
  // Makes sure the filter took effect; otherwise the comparisons with `kept` would only repeat
  // those with `whole`.
  ASSERT_EQ(kept->functions.size(), 1u);
  // Each position is tried as the only cut, both ends included, and then again with the rest in
  // pieces of 7 bytes, so that cuts fall within lines, names and escapes as well as between them.
  for (std::size_t first = 0; first <= answer.size(); ++first) {
    ASSERT_TRUE(same(taken(answer.size(), first, answer.size(), nullptr), whole)) << first;
    ASSERT_TRUE(same(taken(answer.size(), first, 7, &wanted), kept)) << first;
  }
  EXPECT_TRUE(same(taken(answer.size(), 0, 1, nullptr), whole));
  for (std::size_t length = 0; length < answer.size(); ++length)
    ASSERT_FALSE(taken(length, length / 2, 5, nullptr)) << length;
  ReaderAnswer::Decoding longer;
  longer.take(answer);
  // The added line would be well formed by itself; it is refused because the answer had already
  // ended.
  longer.take("end 0\n");
  EXPECT_FALSE(longer.finish());
}

// The functions are handed on, every one of them and the wanted ones only,
// as soon as the head of the answer is taken, before its rest has come;
// and only once, however the bytes are cut.
TEST(ReaderAnswer, TheFunctionsAreToldBeforeTheRestOfTheAnswer) {
  Reading reading = withDeclarations();
  reading.declarations.constants = {integer("Z_OK", 0)};
  const std::string head = ReaderAnswer::encodeHead(reading);
  // The two parts joined must make one complete answer; the head alone has to be enough for the
  // functions to be told.
  const std::string answer = head + ReaderAnswer::encodeTail(reading);
  const std::unordered_set<std::string_view> wanted = {"all_types"};
  const std::unordered_set<std::string_view>* const kinds[] = {nullptr, &wanted};
  for (const std::unordered_set<std::string_view>* only : kinds) {
    for (std::size_t size : {std::size_t(1), std::size_t(7), answer.size()}) {
      int told = 0;
      std::size_t takenWhenTold = 0, taken = 0;
      std::unordered_map<std::string, Prototype> functions;
      // The function runs while take is at work. It copies the functions out and looks only at
      // what the head holds, as the constants and declarations may not have come yet.
      ReaderAnswer::Decoding decoding(only, [&](const Reading& soFar) {
        ++told;
        takenWhenTold = taken;
        functions = soFar.functions;
        EXPECT_EQ(soFar.errors, reading.errors);
      });
      for (std::size_t at = 0; at < answer.size(); at += size) {
        // Set before take, so that takenWhenTold includes the chunk being handed over when the
        // functions are told.
        taken = std::min(at + size, answer.size());
        decoding.take(std::string_view(answer).substr(at, size));
      }
      std::optional<Reading> whole = decoding.finish();
      ASSERT_TRUE(whole) << size;
      EXPECT_EQ(told, 1) << size;
      // The chunk that completes the head ends less than `size` bytes past it. With a head of 100
      // bytes and chunks of 7, that chunk ends at 105, below 107; a byte at a time, the functions
      // must be told no later than with the head's last byte. For the answer in one chunk the
      // bound always holds.
      EXPECT_LT(takenWhenTold, head.size() + size) << size;
      // What was told early must equal the final result, so a caller may use it without waiting,
      // as long as the rest turns out well formed.
      EXPECT_EQ(functions, whole->functions) << size;
      EXPECT_EQ(functions.size(), only ? 1u : reading.functions.size()) << size;
    }
  }
}

// Kept: the wanted functions' declarations, the records they reach through
// pointers and hold by value, and the enums and callbacks of both,
// renumbered in their order; not the records only pointed to by a field.
TEST(ReaderAnswer, KeepsWhatTheWantedFunctionsReach) {
  const std::unordered_set<std::string_view> wanted = {"all_types"};
  Reading reading = withDeclarations();
  std::optional<Reading> kept = ReaderAnswer::decode(ReaderAnswer::encode(reading), &wanted);
  ASSERT_TRUE(kept);
  const Declarations& d = kept->declarations;
  ASSERT_EQ(d.functions.size(), 1u);
  // The kept records are the first four of the table, so their numbers do not change and the
  // declaration can be compared as it was written.
  EXPECT_EQ(d.functions.at("all_types"), reading.declarations.functions.at("all_types"));
  std::vector<std::string> records;
  for (const auto& record : d.records) records.push_back(record.name);
  // outer is reached by a parameter's pointer, inner is held by outer, the unnamed record by an
  // array in inner, and opaque by another parameter's pointer. returned belongs to the other
  // function and is dropped.
  EXPECT_EQ(records, (std::vector<std::string>{"outer", "inner", "", "opaque"}));
  EXPECT_EQ(d.records[1].fields[0].type.element[0].index, 2u);
  // small is kept through a field of inner and wide through a parameter, so both enums reached
  // directly and those reached through records are followed.
  ASSERT_EQ(d.enums.size(), 2u);
  EXPECT_EQ(d.enums[1].name, "wide");
  ASSERT_EQ(d.callbacks.size(), 2u);
  EXPECT_EQ(d.callbacks[0].name, "compare");

  // Another function: only the record it returns, with its own enum and
  // callback, each renumbered.
  const std::unordered_set<std::string_view> other = {"gr\xc3\xb6\xc3\x9f" "e"};
  // Here the numbers do change: record 4, enum 2 and callback 2 each become 0. Every use must be
  // rewritten along with its table, in the function's result as well as in the record's fields, or
  // it would point past the end.
  kept = ReaderAnswer::decode(ReaderAnswer::encode(reading), &other);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->declarations.records.size(), 1u);
  EXPECT_EQ(kept->declarations.records[0].name, "returned");
  EXPECT_EQ(kept->declarations.records[0].fields[0].type.index, 0u);
  EXPECT_EQ(kept->declarations.functions.begin()->second.result.index, 0u);
  ASSERT_EQ(kept->declarations.enums.size(), 1u);
  EXPECT_EQ(kept->declarations.enums[0].values[0].name, "OF_THE_OTHER");
  ASSERT_EQ(kept->declarations.callbacks.size(), 1u);
  EXPECT_EQ(kept->declarations.records[0].fields[1].type.index, 0u);
}

TEST(ReaderAnswer, MalformedDeclarationsAreNoAnswer) {
  const std::string head = "tolvane-header-reader 1\nstatus read\nerrors 0\n";
  const std::string f = "function\tf\tint\tfixed\tx\tint\n";
  const std::string end = "end 1\n";
  const std::string record = "record\ts\tstruct\t8\t4\t1\nfield\ta\tint\t0\t-\n";
  // The first answer refers to record 0 before its line has come, so an index can be checked only
  // when the tables are complete. The others cover a record used inside nested arrays, the least
  // 64-bit value, an unnamed callback parameter and an opaque union, whose numbers are all 0.
  const std::string good[] = {
      "declaration\tint f(int x)\tint\tpointer>0\n" + record,
      record + "record\tt\tunion\t8\t8\t1\nfield\t\tarray*2:array*3:record>0\t0\t-\n",
      "enum\te\tllong\t1\nvalue\tE\t-9223372036854775808\n",
      "callback\tc\tvoid\tvariadic\tx\ttext\t\tunbindable\n",
      "record\to\topaque-union\t0\t0\t0\n",
  };
  for (const std::string& lines : good) EXPECT_TRUE(ReaderAnswer::decode(head + f + lines + end)) << lines;
  // The function in front has one parameter, which decides what is too few or too many in a
  // declaration. Records that hold themselves by value, directly or through an array in another,
  // are refused because they could have no finite size, and following what they hold would never
  // end.
  const std::pair<const char*, std::string> cases[] = {
      {"a declaration twice", "declaration\tint f(int)\tint\tint\ndeclaration\tint f(int)\tint\tint\n"},
      {"a declaration without text", "declaration\t\tint\tint\n"},
      {"a declaration with a parameter too few", "declaration\tint f(int)\tint\n"},
      {"a declaration with a parameter too many", "declaration\tint f(int)\tint\tint\tint\n"},
      {"a declaration after another line", record + "declaration\tint f(int)\tint\tint\n"},
      {"a pointer to no record", "declaration\tint f(int)\tint\tpointer>0\n"},
      {"a record index past the table", "declaration\tint f(int)\trecord>1\tint\n" + record},
      {"an array in a declaration", "declaration\tint f(int)\tint\tarray*2:int\n"},
      {"fewer fields than told", "record\ts\tstruct\t8\t4\t2\nfield\ta\tint\t0\t-\n"},
      {"a field without a record", "field\ta\tint\t0\t-\n"},
      {"a function line between fields",
       "record\ts\tstruct\t8\t4\t2\nfield\ta\tint\t0\t-\n" + f + "field\tb\tint\t32\t-\n"},
      {"an unknown record kind", "record\ts\tclass\t8\t4\t0\n"},
      {"an opaque record with a size", "record\ts\topaque-struct\t8\t0\t0\n"},
      {"a record without alignment", "record\ts\tstruct\t8\t0\t0\n"},
      {"a record that holds itself", "record\ts\tstruct\t8\t4\t1\nfield\tme\trecord>0\t0\t-\n"},
      {"two that hold each other",
       "record\ta\tstruct\t8\t4\t1\nfield\tb\tarray*2:record>1\t0\t-\n"
       "record\tb\tstruct\t8\t4\t1\nfield\ta\trecord>0\t0\t-\n"},
      {"a pointer to a record in a field", record + "record\tt\tstruct\t8\t8\t1\nfield\tp\tpointer>0\t0\t-\n"},
      {"a bad bit width", "record\ts\tstruct\t8\t4\t1\nfield\ta\tint\t0\t-1\n"},
      {"a field offset not a number", "record\ts\tstruct\t8\t4\t1\nfield\ta\tint\tx\t-\n"},
      {"an array without an element", "record\ts\tstruct\t8\t4\t1\nfield\ta\tarray*2\t0\t-\n"},
      {"unbindable bytes outside a field", "declaration\tint f(int)\tint\tunbindable*16\n"},
      {"an enum of a float", "enum\te\tdouble\t0\n"},
      {"an enum index past the table", "declaration\tint f(int)\tint\tenum>0:int\n"},
      {"an enum use without its integer", "declaration\tint f(int)\tint\tenum>0\nenum\te\tint\t0\n"},
      {"more values than told", "enum\te\tint\t0\nvalue\tE\t1\n"},
      {"fewer values than told", "enum\te\tint\t2\nvalue\tE\t1\n"},
      {"a value past 64 bits", "enum\te\tint\t1\nvalue\tE\t9223372036854775808\n"},
      {"a value without a name", "enum\te\tint\t1\nvalue\t\t1\n"},
      {"a callback reaching a record", record + "callback\tc\trecord>0\tfixed\n"},
      {"a callback of an unknown kind", "callback\tc\tvoid\tvarargs\n"},
      {"a callback parameter without a type", "callback\tc\tvoid\tfixed\tx\n"},
      {"a callback index past the table", "declaration\tint f(int)\tint\tcallback>0\n"},
  };
  for (const auto& [what, lines] : cases)
    EXPECT_FALSE(ReaderAnswer::decode(head + f + lines + end)) << what;
  EXPECT_FALSE(ReaderAnswer::decode(head + "function\tg\tunbindable\tinvalid\ndeclaration\tint g(void)\tint\n" + f + end))
      << "a declaration of an invalid function";
  // The enum line is well formed and the count of 0 functions is right, so it is the status that
  // makes this answer none: an unparsed header may declare nothing.
  EXPECT_FALSE(ReaderAnswer::decode("tolvane-header-reader 1\nstatus unparsed\nerrors 0\n" +
                                    std::string("enum\te\tint\t0\n") + "end 0\n"))
      << "declarations of an unparsed header";
}

}  // namespace
