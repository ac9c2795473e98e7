// The C types of an include's header block: every Structure written for a
// header, laid out by PureBasic's rules applied to the written text alone,
// has each field where clang puts it and clang's size; enumerators and
// callbacks as the fixture declares them. The headers are read by the
// header reader, every bindable function bound; clang is asked directly.
#include "cheader/reader_answer.hpp"
#include "export/include_block.hpp"
#include "util/child_process.hpp"
#include "util/purebasic_names.hpp"

#include <clang-c/Index.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using CDeclarations::Declarations;
using CDeclarations::Reading;

const std::string kFixture = TOLVANE_C_TYPES_FIXTURE;

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The include flags of a pkg-config package, split at blanks.
std::vector<std::string> cflags(const std::string& package) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(
      popen(("pkg-config --cflags " + package + " 2>/dev/null").c_str(), "r"), &pclose);
  std::string text;
  char chunk[4096];
  while (pipe && fgets(chunk, sizeof chunk, pipe.get())) text += chunk;
  std::istringstream words(text);
  std::vector<std::string> flags;
  for (std::string word; words >> word;) flags.push_back(word);
  return flags;
}

// The header as the header reader reads it, every function kept.
std::optional<Reading> readHeader(const std::string& header,
                                  const std::vector<std::string>& flags) {
  std::vector<std::string> argv = {TOLVANE_HEADER_READER, header};
  argv.insert(argv.end(), flags.begin(), flags.end());
  auto child = ChildProcess::startWithOutputPipe(argv, {});
  if (!child) return std::nullopt;
  std::string answer;
  ChildProcess::readOutput(*child, [&](std::string_view bytes) { answer += bytes; });
  ChildProcess::finish(*child, ChildProcess::kExitWait);
  std::optional<Reading> reading = ReaderAnswer::decode(answer);
  if (reading) reading->declarations.header = header;
  return reading;
}

// The header block with every function a prototype can express bound.
std::string blockOf(const Reading& reading) {
  std::vector<IncludeBlock::Bound> bound;
  for (const auto& [name, function] : reading.declarations.functions) {
    auto prototype = reading.functions.find(name);
    if (prototype != reading.functions.end() && prototype->second.bindable())
      bound.push_back({&reading.declarations, &function, name});
  }
  std::sort(bound.begin(), bound.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return IncludeBlock::text(bound);
}

// ---------------------------------------------------------------------
// PureBasic's layout of the written text, on x86-64: a field's size by its
// type (PUREBASIC.md), `Align #PB_Structure_AlignC` as C's natural rules,
// no Align as no padding at all, StructureUnion members on one offset, the
// union as large as its largest member.

struct PbStructure {
  std::uint64_t size = 0;
  std::uint64_t align = 1;
  std::map<std::string, std::uint64_t> offsets;  // by folded field name
  std::vector<std::string> order;                // the field names as written
};

std::uint64_t roundUp(std::uint64_t value, std::uint64_t align) {
  return (value + align - 1) / align * align;
}

class PbLayout {
 public:
  // Lays out every Structure of `text`; a failure is a test failure.
  explicit PbLayout(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take(line);
    }
    EXPECT_FALSE(open_) << "a Structure without its EndStructure";
  }
  const std::map<std::string, PbStructure>& structures() const { return done_; }

 private:
  void take(std::string line) {
    std::size_t comment = line.find(';');
    if (comment != std::string::npos) line.erase(comment);
    line.erase(0, line.find_first_not_of(' '));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    static const std::regex head(R"(Structure (\w+)( Align #PB_Structure_AlignC)?)");
    std::smatch match;
    if (std::regex_match(line, match, head)) {
      ASSERT_FALSE(open_) << line;
      open_ = true;
      name_ = match[1];
      alignC_ = match[2].matched;
      current_ = {};
      at_ = 0;
    } else if (!open_ || line.empty() || line.starts_with("Compiler")) {
      return;
    } else if (line == "StructureUnion") {
      ASSERT_FALSE(inUnion_);
      inUnion_ = true;
      union_.clear();
    } else if (line == "EndStructureUnion") {
      ASSERT_TRUE(inUnion_);
      inUnion_ = false;
      endUnion();
    } else if (line == "EndStructure") {
      ASSERT_FALSE(inUnion_);
      std::uint64_t align = alignC_ ? current_.align : 1;
      current_.align = align;
      current_.size = roundUp(at_, align);
      EXPECT_TRUE(done_.emplace(PureBasicNames::folded(name_), current_).second)
          << name_ << " written twice";
      open_ = false;
    } else {
      field(line);
    }
  }

  // A field's name, bytes and alignment.
  struct Parsed {
    std::string name;
    std::uint64_t size = 0, align = 1;
  };

  std::optional<Parsed> parse(const std::string& line) {
    static const std::regex pointer(R"(\*(\w+)(\.\w+)?)");
    static const std::regex typed(R"((\w+)\.(\w+)(\[(\d+)\])?)");
    static const std::map<std::string, std::uint64_t> sizes = {
        {"b", 1}, {"a", 1}, {"c", 2}, {"w", 2}, {"u", 2}, {"l", 4},
        {"f", 4}, {"i", 8}, {"q", 8}, {"d", 8}, {"s", 8}};
    std::smatch match;
    if (std::regex_match(line, match, pointer)) return Parsed{match[1], 8, 8};
    if (!std::regex_match(line, match, typed)) {
      ADD_FAILURE() << "not a field: " << line;
      return std::nullopt;
    }
    Parsed parsed{match[1]};
    std::string type = match[2];
    auto scalar = sizes.find(PureBasicNames::folded(type));
    if (scalar != sizes.end()) {
      parsed.size = parsed.align = scalar->second;
    } else {
      auto nested = done_.find(PureBasicNames::folded(type));
      if (nested == done_.end()) {
        ADD_FAILURE() << type << " used before it is written, in " << name_;
        return std::nullopt;
      }
      parsed.size = nested->second.size;
      parsed.align = nested->second.align;
    }
    if (match[3].matched) parsed.size *= std::stoull(match[4]);
    return parsed;
  }

  void place(const std::string& name, std::uint64_t offset) {
    EXPECT_TRUE(current_.offsets.emplace(PureBasicNames::folded(name), offset).second)
        << name << " twice in " << name_;
    current_.order.push_back(name);
  }

  void field(const std::string& line) {
    std::optional<Parsed> parsed = parse(line);
    if (!parsed) return;
    if (inUnion_) {
      union_.push_back(*parsed);
      return;
    }
    std::uint64_t align = alignC_ ? parsed->align : 1;
    at_ = roundUp(at_, align);
    place(parsed->name, at_);
    at_ += parsed->size;
    current_.align = std::max(current_.align, align);
  }

  void endUnion() {
    std::uint64_t align = 1, size = 0;
    for (const Parsed& member : union_) {
      align = std::max(align, alignC_ ? member.align : 1);
      size = std::max(size, member.size);
    }
    at_ = roundUp(at_, align);
    for (const Parsed& member : union_) place(member.name, at_);
    // As large as its largest member: how PureBasic rounds a union is not
    // told, and the text must not depend on it.
    at_ += size;
    current_.align = std::max(current_.align, align);
  }

  std::map<std::string, PbStructure> done_;
  PbStructure current_;
  std::string name_;
  bool open_ = false, alignC_ = false, inUnion_ = false;
  std::uint64_t at_ = 0;
  std::vector<Parsed> union_;
};

// ---------------------------------------------------------------------
// clang's own layout of the same header.

struct UnitDeleter {
  void operator()(CXTranslationUnit unit) const { clang_disposeTranslationUnit(unit); }
};
struct IndexDeleter {
  void operator()(CXIndex index) const { clang_disposeIndex(index); }
};

class ClangLayout {
 public:
  ClangLayout(const std::string& header, const std::vector<std::string>& flags)
      : index_(clang_createIndex(0, 0)) {
    std::vector<std::string> args = {"-x", "c", "-resource-dir", TOLVANE_CLANG_RESOURCE_DIR,
                                     "-I" + header.substr(0, header.rfind('/'))};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    unit_.reset(clang_parseTranslationUnit(index_.get(), header.c_str(), argv.data(),
                                           int(argv.size()), nullptr, 0,
                                           CXTranslationUnit_SkipFunctionBodies));
    if (!unit_) return;
    clang_visitChildren(
        clang_getTranslationUnitCursor(unit_.get()),
        [](CXCursor cursor, CXCursor, CXClientData data) {
          auto& self = *static_cast<ClangLayout*>(data);
          CXCursorKind kind = clang_getCursorKind(cursor);
          CXString spelled = clang_getCursorSpelling(cursor);
          std::string name = clang_getCString(spelled);
          clang_disposeString(spelled);
          if (kind == CXCursor_TypedefDecl)
            self.typedefs_.try_emplace(name, clang_getTypedefDeclUnderlyingType(cursor));
          if ((kind == CXCursor_StructDecl || kind == CXCursor_UnionDecl) && !name.empty() &&
              !clang_Cursor_isAnonymous(cursor))
            self.tags_.try_emplace(name, clang_getCursorType(cursor));
          return CXChildVisit_Continue;
        },
        this);
  }
  bool parsed() const { return bool(unit_); }

  // The record a structure of the text is named after (its typedef's name
  // or its tag), when the header declares one.
  std::optional<CXType> record(const std::string& name) const {
    for (const auto* table : {&typedefs_, &tags_}) {
      auto found = table->find(name);
      if (found == table->end()) continue;
      CXType type = clang_getCanonicalType(found->second);
      if (type.kind == CXType_Record) return type;
    }
    return std::nullopt;
  }

 private:
  std::unique_ptr<void, IndexDeleter> index_;
  std::unique_ptr<CXTranslationUnitImpl, UnitDeleter> unit_;
  std::map<std::string, CXType> typedefs_, tags_;
};

// The C field a written field stands for: its name, or the name without
// the "_" that keeps it off a keyword; nullopt for a field made in the
// text (padding, bits), which clang does not know.
std::optional<long long> clangOffset(CXType record, const std::string& written) {
  std::vector<std::string> names = {written};
  if (written.ends_with('_')) names.push_back(written.substr(0, written.size() - 1));
  for (const std::string& name : names) {
    long long bits = clang_Type_getOffsetOf(record, name.c_str());
    if (bits >= 0) return bits;
  }
  return std::nullopt;
}

struct Compared {
  int structures = 0;
  int fields = 0;
};

// Every structure of `text` that names a record of the header: its size and
// every offset PureBasic gives it equal clang's.
Compared compareLayouts(const std::string& text, const ClangLayout& clang,
                        const std::vector<std::string>& required) {
  PbLayout pb(text);
  Compared compared;
  std::set<std::string> seen;
  for (const auto& [folded, structure] : pb.structures()) {
    // The written name as it stands in the text.
    std::smatch match;
    std::regex head("\\n  Structure (\\w+)");
    std::string name;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head);
         it != std::sregex_iterator(); ++it)
      if (PureBasicNames::folded((*it)[1].str()) == folded) name = (*it)[1];
    std::optional<CXType> record = clang.record(name);
    if (!record) continue;  // a record named after the one that holds it
    seen.insert(name);
    ++compared.structures;
    EXPECT_EQ(structure.size, std::uint64_t(clang_Type_getSizeOf(*record))) << name << " size";
    for (const std::string& field : structure.order) {
      std::optional<long long> bits = clangOffset(*record, field);
      if (!bits) continue;
      ++compared.fields;
      EXPECT_EQ(structure.offsets.at(PureBasicNames::folded(field)) * 8, std::uint64_t(*bits))
          << name << "\\" << field;
    }
  }
  for (const std::string& name : required)
    EXPECT_TRUE(seen.contains(name)) << name << " not written";
  return compared;
}

struct HeaderCase {
  const char* header;
  const char* package;  // pkg-config package for the flags, or ""
  std::vector<std::string> required;
  std::vector<std::pair<std::string, std::uint64_t>> sizes;  // structure, bytes
};

TEST(CTypeText, EveryStructureWrittenHasClangsLayoutByPureBasicsRules) {
  const HeaderCase cases[] = {
      {TOLVANE_C_TYPES_FIXTURE,
       "",
       {"ct_plain", "ct_packed", "ct_aligned", "ct_bits", "ct_flexible", "ct_anonymous", "ct_union",
        "ct_rounded", "ct_nested", "ct_names", "ct_with_callbacks"},
       {{"ct_aligned", 32}, {"ct_nested", 240}}},
      {"/usr/include/zlib.h", "", {"z_stream", "gz_header"}, {{"z_stream", 112}}},
      {"/usr/include/sqlite3.h", "", {"sqlite3_vfs", "sqlite3_index_info"}, {}},
      {"/usr/include/glib-2.0/glib.h", "glib-2.0", {"GList", "GError", "GHashTableIter"}, {}},
      {"/usr/include/glib-2.0/glib-object.h",
       "gobject-2.0",
       {"GValue", "GTypeInfo", "GClosure"},
       {}},
      {"/usr/include/gtk-2.0/gtk/gtk.h",
       "gtk+-2.0",
       {"GtkWidget", "GtkRequisition", "GdkEventButton"},
       {}},
      {"/usr/include/openssl/evp.h", "openssl", {}, {}},
      {"/usr/include/python3.11/Python.h", "python3", {"PyObject", "PyTypeObject"}, {}},
  };
  for (const HeaderCase& each : cases) {
    SCOPED_TRACE(each.header);
    if (!exists(each.header)) {
      std::printf("skipped: %s is not installed\n", each.header);
      continue;
    }
    std::vector<std::string> flags =
        *each.package ? cflags(each.package) : std::vector<std::string>{};
    std::optional<Reading> reading = readHeader(each.header, flags);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->status, CDeclarations::Status::Read);
    std::string text = blockOf(*reading);
    if (const char* dump = std::getenv("TOLVANE_DUMP_BLOCK");
        dump && std::string(dump) == each.header)
      std::fwrite(text.data(), 1, text.size(), stderr);
    ClangLayout clang(each.header, flags);
    ASSERT_TRUE(clang.parsed());
    Compared compared = compareLayouts(text, clang, each.required);
    EXPECT_GT(compared.fields, 0);
    PbLayout pb(text);
    for (const auto& [name, size] : each.sizes)
      EXPECT_EQ(pb.structures().at(PureBasicNames::folded(name)).size, size) << name;
    std::printf("%s: %d structures, %d fields compared\n", each.header, compared.structures,
                compared.fields);
  }
}

}  // namespace

namespace {

// The lines of the fixture's block, without their CR LF.
std::vector<std::string> fixtureLines() {
  std::optional<Reading> reading = readHeader(kFixture, {});
  EXPECT_TRUE(reading);
  if (!reading) return {};
  std::istringstream text(blockOf(*reading));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    EXPECT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::size_t lineOf(const std::vector<std::string>& lines, const std::string& line) {
  return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Each enumerator once, by its 64 bits (an unsigned one above 2^63-1 and
// the least quad in hexadecimal, which reads back as the same bits), before
// any structure; each callback as a prototype by the parameters' table,
// after the structures; a variadic one told, not written.
TEST(CTypeText, EnumeratorsAndCallbacksOfTheFixture) {
  std::vector<std::string> lines = fixtureLines();
  const std::string expected[] = {
      "CompilerIf Not Defined(CT_SMALL_A, #PB_Constant) : #CT_SMALL_A = 0 : CompilerEndIf",
      "CompilerIf Not Defined(CT_SMALL_B, #PB_Constant) : #CT_SMALL_B = 7 : CompilerEndIf",
      "CompilerIf Not Defined(CT_SMALL_C, #PB_Constant) : #CT_SMALL_C = -3 : CompilerEndIf",
      "CompilerIf Not Defined(CT_WIDE_HIGH, #PB_Constant) : #CT_WIDE_HIGH = $8000000000000000 : "
      "CompilerEndIf",
      "CompilerIf Not Defined(CT_WIDE_ALL, #PB_Constant) : #CT_WIDE_ALL = -1 : CompilerEndIf",
      "CompilerIf Not Defined(CT_SIGNED_LEAST, #PB_Constant) : #CT_SIGNED_LEAST = "
      "$8000000000000000 : CompilerEndIf",
      "CompilerIf Not Defined(CT_SIGNED_MOST, #PB_Constant) : #CT_SIGNED_MOST = "
      "9223372036854775807 : CompilerEndIf",
      "CompilerIf Not Defined(ct_compare, #PB_Prototype) : PrototypeC.L ct_compare(*left, *right, "
      "*data_) : CompilerEndIf",
      "CompilerIf Not Defined(ct_notify_fn, #PB_Prototype) : PrototypeC ct_notify_fn(*data_, "
      "why.l) : CompilerEndIf",
      "CompilerIf Not Defined(ct_with_callbacks_in_place, #PB_Prototype) : PrototypeC "
      "ct_with_callbacks_in_place(code.l, amount.d) : CompilerEndIf",
      "; ct_printf: variadic, no PrototypeC",
  };
  std::size_t firstStructure = lineOf(lines, "CompilerIf Not Defined(ct_plain, #PB_Structure)");
  ASSERT_LT(firstStructure, lines.size());
  for (const std::string& line : expected) {
    std::size_t at = lineOf(lines, line);
    ASSERT_LT(at, lines.size()) << line;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    if (line.find("#PB_Constant") != std::string::npos)
      EXPECT_LT(at, firstStructure) << line;
    else
      EXPECT_GT(at, firstStructure) << line;
  }
  // A callback field tells its prototype; an opaque record is a handle.
  EXPECT_LT(lineOf(lines, "    *compare ; ct_compare"), lines.size());
  EXPECT_LT(lineOf(lines, "    *handle"), lines.size());
  EXPECT_EQ(lineOf(lines, "CompilerIf Not Defined(ct_opaque, #PB_Structure)"), lines.size());
}

// Structures that PureBasic's names would read as one, or that the same
// header reaches twice, are written once; a second header that declares the
// same records adds nothing of them.
TEST(CTypeText, NothingIsWrittenTwice) {
  std::optional<Reading> first = readHeader(kFixture, {});
  std::optional<Reading> second = readHeader(kFixture, {});
  ASSERT_TRUE(first && second);
  second->declarations.header = "/elsewhere/c_types_fixture.h";
  std::vector<IncludeBlock::Bound> bound;
  for (const Reading* reading : {&*first, &*second})
    for (const auto& [name, function] : reading->declarations.functions)
      if (reading->functions.at(name).bindable())
        bound.push_back({&reading->declarations, &function, name});
  std::string text = IncludeBlock::text(bound);
  std::istringstream lines(text);
  std::map<std::string, int> heads;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("CompilerIf")) ++heads[line];
  for (const auto& [line, count] : heads) EXPECT_EQ(count, 1) << line;
  EXPECT_EQ(heads.count("CompilerIf Not Defined(ct_plain, #PB_Structure)\r"), 1u);
  PbLayout layout(text);  // which fails on a structure written twice
}

}  // namespace
