// Filling rows from a C header: the fixture library and its header, cell by
// cell; the system's zlib and GTK+ 2; rows the user edited; a second header;
// headers that cannot be read or read only in part.
#include "cheader/c_header_fill.hpp"
#include "cheader/reader_process.hpp"
#include "cheader/package_flags.hpp"
#include "util/child_process.hpp"
#include "import/readelf_lister.hpp"

#include "support/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using CHeaderFill::Filling;
using CHeaderFill::RowChange;

// The two system tests compare exact cells and names, so they depend on the libraries at these
// x86-64 multiarch paths and on the headers under /usr/include belonging together.
const char* const kZlib = "/usr/lib/x86_64-linux-gnu/libz.so.1";
const char* const kGtk = "/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0";

// The rows an import of `library` gives: every function, ticked, as
// imported; a name the file lists in both its symbol tables once.
std::vector<FunctionRow> importedRows(const std::string& library) {
  std::vector<FunctionRow> rows;
  std::set<std::string, std::less<>> seen;
  ReadelfLister::listFunctions(library, [&](std::string_view name) {
    // emplace reports false for a name already seen, so a repeated name keeps its first position.
    // Row indexes in a Filling therefore count first appearances. Empty parameters with "Long" are
    // the state the fill takes for untouched.
    if (seen.emplace(name).second) rows.push_back({true, std::string(name), "", "Long"});
  });
  return rows;
}

// With only a name this is a row as imported, so the tests use it both as input that may be filled
// and as the expected value of a row that had to stay unchanged. Any other parameters or return
// type make the row count as edited.
FunctionRow row(const std::string& name, const std::string& parameters = "",
                const std::string& returnType = "Long") {
  return {true, name, parameters, returnType};
}

// The rows with the changes made, as the window makes them.
std::vector<FunctionRow> applied(std::vector<FunctionRow> rows, const Filling& filling) {
  // A change names its row by index into the list that was given to fill, so it must be applied to
  // that same list, in the same order. at() throws on an index outside the list instead of writing
  // past its end.
  for (const auto& change : filling.changes) {
    rows.at(change.row).parameters = change.parameters;
    // A change without a return type stands for a void function: the parameters are replaced and
    // the return type cell keeps what it had.
    if (change.returnType) rows.at(change.row).returnType = *change.returnType;
  }
  return rows;
}

// Looks rows up by name where the index does not matter. The tests read the map with operator[],
// which inserts an empty row for an unknown name; such a row differs from every expected one, so a
// missing function still fails the comparison.
std::map<std::string, FunctionRow> byName(const std::vector<FunctionRow>& rows) {
  std::map<std::string, FunctionRow> named;
  for (const auto& r : rows) named.emplace(r.name, r);
  return named;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The fixture's header on the fixture library, cell by cell.
TEST(CHeaderFill, FillsTheFixtureRowsByTheTypeTable) {
  // The rows come from the library's own symbol tables, not from the header, so the list also
  // holds functions the header says nothing about. The checks below need those as well.
  std::vector<FunctionRow> rows = importedRows(TOLVANE_CHEADER_FIXTURE);
  ASSERT_FALSE(rows.empty());
  Filling filling = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, TOLVANE_CHEADER_FIXTURE_HEADER);
  ASSERT_TRUE(filling.filled) << filling.message;

  struct Expected {
    const char* parameters;
    const char* returnType;
  };
  // Each entry gives the parameters cell and the return type. A plain parameter is its name, a dot
  // and a type suffix, a pointer is a star and the name: fx_int gives "i.l", fx_pointers starts
  // with "*buffer". A parameter without a name is called p and its position counted from 1, as in
  // the "p1.l,p2.p-utf8,p3.d" of fx_unnamed. For fx_void the expected cells equal the imported
  // ones, so only the number of changes, checked further down, shows that it was filled.
  const std::map<std::string, Expected> expected = {
      {"fx_bool", {"flag.a", "Byte"}},
      {"fx_uchar", {"byte.a", "Byte"}},
      {"fx_char", {"c.b", "Byte"}},
      {"fx_schar", {"c.b", "Byte"}},
      {"fx_short", {"s.w", "Word"}},
      {"fx_ushort", {"u.u", "Char"}},
      {"fx_int", {"i.l", "Long"}},
      {"fx_uint", {"u.l", "Long"}},
      {"fx_enum", {"e.l", "Long"}},
      {"fx_long", {"l.i", "Integer"}},
      {"fx_ulong_call", {"ul.i", "Integer"}},
      {"fx_llong", {"q.q", "Quad"}},
      {"fx_ullong", {"uq.q", "Quad"}},
      {"fx_float", {"f.f", "Float"}},
      {"fx_double", {"d.d", "Double"}},
      {"fx_text", {"text.p-utf8", "Integer"}},
      {"fx_pointers", {"*buffer,*bytes,*list_,*signed_text", "Integer"}},
      {"fx_void_pointer", {"*p,*ip,*pair", "Integer"}},
      {"fx_arrays", {"*values,*name,*label", "Long"}},
      {"fx_functions", {"*cb,*done,*direct", "Integer"}},
      {"fx_void", {"", "Long"}},
      {"fx_typedef_chain", {"n.i,s.i", "Integer"}},
      {"fx_wide_enum", {"w.i", "Long"}},
      {"fx_tiny_enum", {"t.a", "Byte"}},
      {"fx_unnamed", {"p1.l,p2.p-utf8,p3.d", "Long"}},
      {"fx_keywords", {"data_.l,End_.l,*procedure_,to_do.l", "Long"}},
      {"fx_duplicates", {"len1.l,Len2.l,x.l,p4.l", "Long"}},
      {"fx_unnamed_clash", {"p21.l,p22.l", "Long"}},
      {"fx_unicode", {"gr__e.l", "Long"}},
      {"fx_from_function_type", {"p1.l", "Long"}},
      {"fx_included", {"value.l", "Long"}},
  };
  // The order here is free. Wherever order counts, the expected names are collected again by
  // walking the rows.
  const std::vector<std::string> unbindable = {
      "fx_variadic",    "fx_struct_return", "fx_struct_parameter", "fx_union_parameter",
      "fx_long_double", "fx_int128",        "fx_complex",          "fx_vector",
      "fx_unprototyped"};

  std::map<std::string, FunctionRow> after = byName(applied(rows, filling));
  for (const auto& [name, cells] : expected) {
    // Stops before operator[] could insert the missing name, which would also distort the walk
    // over the whole map below.
    ASSERT_TRUE(after.contains(name)) << name;
    EXPECT_EQ(after[name].parameters, cells.parameters) << name;
    EXPECT_EQ(after[name].returnType, cells.returnType) << name;
    EXPECT_TRUE(after[name].ticked) << name;
  }
  for (const auto& name : unbindable) {
    ASSERT_TRUE(after.contains(name)) << name;
    // Compares the whole row, tick included, with a freshly imported one: a function that cannot
    // be bound must not be left half filled.
    EXPECT_EQ(after[name], row(name)) << name;
  }
  // Exported but not declared (the fixture's own and the start-up code's
  // functions): left as they were; declared but not exported: no row.
  ASSERT_TRUE(after.contains("fx_exported_only"));
  // Covers everything outside the table, whether it cannot be bound or is not declared. A change
  // made to a row nobody expected shows up here.
  for (const auto& [name, cells] : after) {
    if (expected.contains(name)) continue;
    EXPECT_EQ(cells, row(name)) << name;
  }
  EXPECT_FALSE(after.contains("fx_not_exported"));

  // A void result leaves Return-Type alone; every change names its row.
  for (const auto& change : filling.changes) {
    // The index is looked up in the rows as they were given, which applied() left alone because it
    // works on a copy.
    const std::string& name = rows[change.row].name;
    // Of the functions in the table these two return void, so only their changes may come without
    // a return type. The others must carry one even where it is "Long" and the cell would look the
    // same.
    bool isVoid = name == "fx_void" || name == "fx_arrays";
    EXPECT_EQ(change.returnType.has_value(), !isVoid) << name;
  }
  EXPECT_EQ(filling.changes.size(), expected.size());
  // Those no prototype binds are kept for the export's comments, variadic
  // apart, in row order; the header by its absolute path.
  std::vector<std::string> variadic, otherwise;
  // Both lists hold row indexes, not names, and at() turns a wrong index into a failure.
  for (int r : filling.variadic) variadic.push_back(rows.at(r).name);
  for (int r : filling.unbindable) otherwise.push_back(rows.at(r).name);
  EXPECT_EQ(variadic, std::vector<std::string>{"fx_variadic"});
  // Collected from the rows and not from the constant above, because the vector comparison depends
  // on order and the fill reports in row order.
  std::vector<std::string> notVariadic;
  for (const auto& r : rows)
    if (r.name != "fx_variadic" &&
        std::find(unbindable.begin(), unbindable.end(), r.name) != unbindable.end())
      notVariadic.push_back(r.name);
  EXPECT_EQ(otherwise, notVariadic);
  ASSERT_TRUE(filling.declarations);
  // The test resolves the path in the same way before comparing, so links or dots in the path the
  // build passes in make no difference.
  EXPECT_EQ(filling.declarations->header, fs::canonical(TOLVANE_CHEADER_FIXTURE_HEADER).string());
  // Only functions of the rows it names are kept.
  for (const auto& [name, function] : filling.declarations->functions)
    EXPECT_TRUE(expected.contains(name) || std::find(unbindable.begin(), unbindable.end(), name) !=
                                               unbindable.end())
        << name;
  // The unbindable ones are named in list order, and so are the rows the
  // header does not declare (the start-up code's among them), the first ten
  // of each.
  std::string names;
  // These lists rebuild the names for the message. The variadic function is among the unbindable
  // ones here, although the Filling keeps it in a list of its own, since the message names them
  // together.
  std::vector<std::string> undeclared;
  for (const auto& r : rows) {
    if (std::find(unbindable.begin(), unbindable.end(), r.name) != unbindable.end())
      names += (names.empty() ? "" : ", ") + r.name;
    else if (!expected.contains(r.name))
      undeclared.push_back(r.name);
  }
  // The message names at most ten rows of a kind. The text expected below joins all the names, so
  // it is right only up to ten; the nine unbindable ones fit as well. If the fixture grows past
  // that, this stops the test before a confusing text mismatch.
  ASSERT_LE(undeclared.size(), 10u);
  ASSERT_NE(std::find(undeclared.begin(), undeclared.end(), "fx_exported_only"),
            undeclared.end());
  std::string undeclaredNames;
  for (const auto& name : undeclared)
    undeclaredNames += (undeclaredNames.empty() ? "" : ", ") + name;
  // The whole text is compared, so an extra line, such as one about clang errors, would fail too.
  // The plural "rows are" needs at least two undeclared rows; for a single one the fill writes "1
  // row is".
  EXPECT_EQ(filling.message, "Filled " + std::to_string(expected.size()) + " of " +
                                 std::to_string(rows.size()) + " rows from cheader_fixture.h.\n" +
                                 std::to_string(unbindable.size()) +
                                 " declared functions cannot be bound by a prototype and were "
                                 "left as they were: " +
                                 names + ".\n" + std::to_string(undeclared.size()) +
                                 " rows are not declared in cheader_fixture.h and were left as "
                                 "they were: " +
                                 undeclaredNames + ".");
}

// Given the list's names, the reader itself tells only those functions (and
// what they reach), not the whole unit; without them, every function.
TEST(CHeaderFill, TheReaderTellsOnlyTheWantedFunctions) {
  // Runs the reader program directly, without the fill around it, and returns the function names
  // in its answer. A reader that cannot be started gives an empty set besides the failed check, so
  // the child is not used after that.
  auto functionLines = [](const std::vector<std::string>& argv,
                          std::optional<std::string_view> input) {
    ChildProcess::Input standardInput;
    standardInput.bytes = input;
    auto child = ChildProcess::startWithOutputPipe(argv, {}, {}, standardInput);
    EXPECT_TRUE(child);
    if (!child) return std::set<std::string>();
    std::string answer;
    // The output is read to its end before the child is waited for. The other way round, a child
    // with more to say than the pipe holds would block on writing while the test waits for it to
    // exit.
    ChildProcess::readToEnd(child->output.get(), [&](std::string_view bytes) { answer += bytes; });
    child->output.reset();
    EXPECT_EQ(ChildProcess::finish(*child, ChildProcess::kExitWait), 0);
    std::set<std::string> names;
    // The searched text is 10 characters long: a newline, the eight letters of "function" and a
    // tab. Skipping 10 lands on the name, which runs to the next tab: for "\nfunction\tfx_int\t"
    // found at 0, the name starts at 10 and is 6 long. The leading newline keeps the word from
    // matching in the middle of a line.
    for (std::size_t at = 0; (at = answer.find("\nfunction\t", at)) != std::string::npos;) {
      at += 10;
      names.insert(answer.substr(at, answer.find('\t', at) - at));
    }
    return names;
  };
  const std::string reader = TOLVANE_TEST_FOLDER "/tolvane-header-reader";
  std::set<std::string> all = functionLines({reader, TOLVANE_CHEADER_FIXTURE_HEADER}, std::nullopt);
  // Shows that the unfiltered answer really is larger, so that the two names below are the work of
  // the filter.
  EXPECT_GT(all.size(), 10u);
  // The wanted names go to standard input, one on each line. A name the header does not declare is
  // left out of the answer and does not make the reader fail, as the exit status is checked to be
  // 0 in both runs.
  EXPECT_EQ(functionLines({reader, "--wanted", TOLVANE_CHEADER_FIXTURE_HEADER},
                          "fx_int\nfx_double\nfx_not_declared\n"),
            (std::set<std::string>{"fx_double", "fx_int"}));
}

TEST(CHeaderFill, KeepsRowsTheUserEditedAndFillsOnlyRowsAsImported) {
  // Row 0 has edited parameters, row 1 an edited return type, row 3 is edited and variadic, row 4
  // edited and not declared. Only row 2 still has its imported cells.
  std::vector<FunctionRow> rows = {row("fx_int", "x.l"), row("fx_long", "", "Quad"),
                                   row("fx_double"), row("fx_variadic", "*f"),
                                   row("fx_exported_only", "n.l", "Integer")};
  // A tick is not an edit: the unticked row is filled all the same, since only the parameters and
  // the return type decide.
  rows[2].ticked = false;
  Filling filling = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, TOLVANE_CHEADER_FIXTURE_HEADER);
  ASSERT_TRUE(filling.filled);
  EXPECT_EQ(filling.changes, (std::vector<RowChange>{{2, "d.d", "Double"}}));
  // An edit outranks the other reasons for leaving a row alone: the message names neither the
  // variadic function as unbindable nor the exported one as undeclared.
  EXPECT_EQ(filling.message,
            "Filled 1 of 5 rows from cheader_fixture.h.\n"
            "3 rows that were already edited or filled in were kept as they are.");
}

TEST(CHeaderFill, ASecondHeaderFillsWhatTheFirstLeft) {
  // The smaller header declares just the function in the middle of the list, so the second reading
  // has to fill on both sides of a row that is already filled.
  std::vector<FunctionRow> rows = {row("fx_int"), row("fx_included"), row("fx_double")};
  fs::path more = fs::path(TOLVANE_CHEADER_FIXTURE_HEADER).parent_path() / "cheader_more.h";
  Filling first = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, more);
  ASSERT_TRUE(first.filled);
  EXPECT_EQ(first.changes, (std::vector<RowChange>{{1, "value.l", "Long"}}));
  // Without this step the second fill would see row 1 as imported and fill it again, because the
  // fixture header covers fx_included too.
  rows = applied(rows, first);

  Filling second = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, TOLVANE_CHEADER_FIXTURE_HEADER);
  ASSERT_TRUE(second.filled);
  // Each reading brings its own header's declarations.
  ASSERT_TRUE(first.declarations && second.declarations);
  EXPECT_EQ(first.declarations->header, fs::canonical(more).string());
  EXPECT_EQ(second.declarations->header,
            fs::canonical(TOLVANE_CHEADER_FIXTURE_HEADER).string());
  // The indexes are those of the full list, 0 and 2, and do not close up over the row that was
  // skipped.
  EXPECT_EQ(second.changes,
            (std::vector<RowChange>{{0, "i.l", "Long"}, {2, "d.d", "Double"}}));
  EXPECT_EQ(second.message,
            "Filled 2 of 3 rows from cheader_fixture.h.\n"
            "1 row that was already edited or filled in was kept as it is.");
}

TEST(CHeaderFill, SystemZlibOnLibz) {
  std::vector<FunctionRow> rows = importedRows(kZlib);
  // A short or empty list would make the checks that follow say little, so the test ends here in
  // that case.
  ASSERT_GT(rows.size(), 50u);
  Filling filling = CHeaderFill::fill(rows, kZlib, "/usr/include/zlib.h");
  ASSERT_TRUE(filling.filled) << filling.message;
  std::map<std::string, FunctionRow> after = byName(applied(rows, filling));
  // On this platform an unsigned long has 8 bytes and an unsigned int 4, hence "crc.i" beside
  // "len.l" and the return type Integer.
  EXPECT_EQ(after["crc32"], row("crc32", "crc.i,*buf,len.l", "Integer"));
  // zlib.h declares this function without parameter names, so they are made from the positions.
  EXPECT_EQ(after["gzopen"], row("gzopen", "p1.p-utf8,p2.p-utf8", "Integer"));
  // The library exports this name with the trailing underscore; deflateInit2 is only a macro in
  // zlib.h and has no row of its own.
  EXPECT_EQ(after["deflateInit2_"],
            row("deflateInit2_",
                "*strm,level.l,method.l,windowBits.l,memLevel.l,strategy.l,version.p-utf8,"
                "stream_size.l"));
  // A void function: the parameter is filled in while the return type keeps the imported "Long".
  EXPECT_EQ(after["gzclearerr"], row("gzclearerr", "*file", "Long"));
  EXPECT_EQ(after["gzprintf"], row("gzprintf"));  // variadic
  EXPECT_TRUE(contains(filling.message, "from zlib.h."));
  EXPECT_TRUE(contains(filling.message, "was left as it was: gzprintf."));
  // What zlib.h declares only for _LARGEFILE64_SOURCE, in list order.
  std::string undeclared;
  int count = 0;
  for (const auto& r : rows) {
    // Picked by suffix from the rows, so the names stand in the order the message uses.
    if (!r.name.ends_with("64")) continue;
    ++count;
    undeclared += (undeclared.empty() ? "" : ", ") + r.name;
  }
  // The number is part of the text expected next. A zlib that exports more or fewer such functions
  // needs both changed.
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(filling.message.ends_with("\n7 rows are not declared in zlib.h and were left as "
                                        "they were: " + undeclared + "."))
      << filling.message;
  EXPECT_FALSE(contains(filling.message, "clang reported"));
  EXPECT_EQ(CHeaderFill::startingFolder(kZlib), "/usr/include/");
}

TEST(CHeaderFill, GtkHeaderParsesWithoutErrorWithItsPackageFlags) {
  // The library's path is turned into the name the linker knows it by, and the package is looked
  // up by that name. Its compiler flags are needed for the direct reading below, while fill is
  // given none and has to find them by itself.
  std::optional<PackageFlags::Package> gtk =
      PackageFlags::find(PackageFlags::linkName(kGtk));
  ASSERT_TRUE(gtk);
  // Asks for two functions only, so the size check shows that the wanted names also limit a
  // reading made through ReaderProcess, even for a header that pulls in thousands of declarations.
  CDeclarations::Reading reading = ReaderProcess::read("/usr/include/gtk-2.0/gtk/gtk.h",
                                                     gtk->cflags, {"gtk_init", "gtk_main"});
  EXPECT_EQ(reading.status, CDeclarations::Status::Read);
  EXPECT_EQ(reading.errors, 0);
  EXPECT_EQ(reading.functions.size(), 2u);

  std::vector<FunctionRow> rows = importedRows(kGtk);
  ASSERT_GT(rows.size(), 3000u);
  Filling filling = CHeaderFill::fill(rows, kGtk, "/usr/include/gtk-2.0/gtk/gtk.h");
  ASSERT_TRUE(filling.filled) << filling.message;
  // A few rows may stay unfilled, so this is a lower bound and not an exact number, which would
  // change with the installed library.
  EXPECT_GT(filling.changes.size(), 3000u);
  EXPECT_FALSE(contains(filling.message, "clang reported"));
  std::map<std::string, FunctionRow> after = byName(applied(rows, filling));
  // The parameters are an int * and a char ***: a pointer of any depth becomes a star and the
  // name.
  EXPECT_EQ(after["gtk_init"], row("gtk_init", "*argc,*argv"));
  EXPECT_EQ(after["gtk_window_set_title"], row("gtk_window_set_title", "*window,title.p-utf8"));
  // GType is as wide as a pointer here, so the result is Integer although the function takes
  // nothing.
  EXPECT_EQ(after["gtk_widget_get_type"], row("gtk_widget_get_type", "", "Integer"));
  EXPECT_EQ(CHeaderFill::startingFolder(kGtk), "/usr/include/gtk-2.0/");
}

// A declaration that uses a type clang does not know, straight or through a
// typedef, a pointer, an array or a callback, is left as it was and named:
// clang reads the unknown name as int, which is not what the header means.
TEST(CHeaderFill, LeavesTheDeclarationsClangCouldNotRead) {
  // Added to the rows in this order, which is also the order in which the message must name them.
  const std::vector<std::string> invalid = {
      "fx_create",         "fx_size_result",    "fx_size_pointer", "fx_size_array",
      "fx_typedef",        "fx_typedef_chain",  "fx_typedef_result", "fx_callback",
      "fx_sized_by_value", "fx_stream"};
  std::vector<FunctionRow> rows = {row("fx_sized_pointer"), row("fx_known_size")};
  for (const auto& name : invalid) rows.push_back(row(name));
  // Two rows come before the ten invalid ones, which take indexes 2 to 11. So fx_enum is row 12,
  // the edited row 13 and the undeclared one row 14, 15 in all.
  rows.push_back(row("fx_enum"));
  rows.push_back(row("fx_edited", "n.l"));
  rows.push_back(row("fx_undeclared"));
  fs::path header =
      fs::path(TOLVANE_CHEADER_FIXTURE_HEADER).parent_path() / "cheader_unknown_size.h";
  Filling filling = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, header);
  ASSERT_TRUE(filling.filled) << filling.message;
  // The valid declarations before and after the invalid ones are still filled. fx_sized_pointer
  // shows that a pointer alone is no reason to leave a function out.
  EXPECT_EQ(filling.changes, (std::vector<RowChange>{{0, "*sized", std::nullopt},
                                                    {1, "version.l,structsize.i", "Integer"},
                                                    {12, "text.p-utf8", "Long"}}));
  // Every row is accounted for once: 3 filled, 10 unreadable, 1 edited and 1 undeclared make 15.
  // The 8 errors are counted apart from the functions, as one unknown type behind a typedef can
  // spoil several of them.
  EXPECT_EQ(filling.message,
            "Filled 3 of 15 rows from cheader_unknown_size.h.\n"
            "10 functions could not be read because of clang's errors and were left as they "
            "were: fx_create, fx_size_result, fx_size_pointer, fx_size_array, fx_typedef, "
            "fx_typedef_chain, fx_typedef_result, fx_callback, fx_sized_by_value, fx_stream.\n"
            "1 row that was already edited or filled in was kept as it is.\n"
            "1 row is not declared in cheader_unknown_size.h and was left as it was: "
            "fx_undeclared.\n"
            "clang reported 8 errors while reading it; an include folder may be missing.");
}

// The system's jpeglib.h wants stdio.h before it: alone, the functions that
// pass size_t or FILE are not filled with int for them.
TEST(CHeaderFill, JpeglibAloneLeavesWhatNeedsStdio) {
  if (!fs::exists("/usr/include/jpeglib.h")) GTEST_SKIP() << "no jpeglib.h";
  // The rows are written by hand and the library passed in is the fixture, not libjpeg: the names
  // to fill come from the rows.
  std::vector<FunctionRow> rows = {row("jpeg_CreateCompress"), row("jpeg_CreateDecompress"),
                                   row("jpeg_stdio_dest"), row("jpeg_set_quality")};
  Filling alone = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, "/usr/include/jpeglib.h");
  ASSERT_TRUE(alone.filled) << alone.message;
  // Only row 3 passes neither size_t nor FILE. It returns void, so its change has no return type.
  EXPECT_EQ(alone.changes,
            (std::vector<RowChange>{{3, "*cinfo,quality.l,force_baseline.l", std::nullopt}}));
  // The newlines on both sides make sure that this is a line of its own with another one after it;
  // the number of clang errors is left open, as it depends on the installed header.
  EXPECT_TRUE(contains(alone.message,
                       "\n3 functions could not be read because of clang's errors and were left "
                       "as they were: jpeg_CreateCompress, jpeg_CreateDecompress, "
                       "jpeg_stdio_dest.\n"))
      << alone.message;

  testfiles::TempFolder scratch{"tolvane-jpeg"};
  // The order of the two includes is the point: stdio.h has to define size_t and FILE before
  // jpeglib.h uses them.
  fs::path withStdio = scratch.path() / "with_stdio.h";
  testfiles::writeFile(withStdio, "#include <stdio.h>\n#include <jpeglib.h>\n");
  // The changes of the first reading were never applied, so all four rows are still as imported
  // and can be filled, the fourth one included.
  Filling filling = CHeaderFill::fill(rows, TOLVANE_CHEADER_FIXTURE, withStdio);
  ASSERT_TRUE(filling.filled) << filling.message;
  std::map<std::string, FunctionRow> after = byName(applied(rows, filling));
  EXPECT_EQ(after["jpeg_CreateCompress"],
            row("jpeg_CreateCompress", "*cinfo,version.l,structsize.i"));
  EXPECT_EQ(filling.message, "Filled 4 of 4 rows from with_stdio.h.");
}

// Headers written for one test each, in a folder of their own.
class BadHeader : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running. With an empty folder path, the
  // headers would be written relative to the working directory.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // Makes no check of its own, because many tests expect the fill to fail. Headers written earlier
  // in the same test stay in the folder, so one can include another by name.
  Filling fillWith(const std::string& name, const std::string& bytes) {
    testfiles::writeFile(folder_ / name, bytes);
    return CHeaderFill::fill(rows_, TOLVANE_CHEADER_FIXTURE, folder_ / name);
  }

  testfiles::TempFolder scratch_{"tolvane-cheader"};
  // Bound to the path inside scratch_. Members are initialised in the order they are declared, so
  // scratch_ has to stay above this line.
  const fs::path& folder_ = scratch_.path();
  // The expected changes refer to these by index: 0 is fx_int, 1 fx_double and 2 fx_text.
  std::vector<FunctionRow> rows_ = {row("fx_int"), row("fx_double"), row("fx_text")};
};

TEST_F(BadHeader, AFileClangCannotReadIsAnError) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // White space alone counts as empty. The last case gives its length because a string made from
  // the bare literal would end at the NUL: the declaration has 18 characters and the NUL is the
  // 19th. Without it the file would be a valid header.
  const Case cases[] = {
      {"empty.h", "", "empty.h is empty."},
      {"blank.h", " \n\t\r\n", "blank.h is empty."},
      {"binary.h", testfiles::readFile(TOLVANE_CHEADER_FIXTURE), "binary.h is not a text file."},
      {"nul.h", std::string("int fx_int(int i);\0", 19), "nul.h is not a text file."},
  };
  for (const auto& c : cases) {
    Filling filling = fillWith(c.name, c.bytes);
    EXPECT_FALSE(filling.filled) << c.name;
    EXPECT_EQ(filling.message, c.message);
    EXPECT_TRUE(filling.changes.empty()) << c.name;
  }
  Filling missing = CHeaderFill::fill(rows_, TOLVANE_CHEADER_FIXTURE, folder_ / "missing.h");
  EXPECT_FALSE(missing.filled);
  EXPECT_EQ(missing.message, "missing.h cannot be opened.");
  // A folder exists but cannot be read as a header. Its name is that of the scratch folder, so
  // only the fixed part of the message is compared.
  Filling folder = CHeaderFill::fill(rows_, TOLVANE_CHEADER_FIXTURE, folder_);
  EXPECT_FALSE(folder.filled);
  EXPECT_TRUE(contains(folder.message, "cannot be opened."));
}

// Headers that would take the machine's memory: macros that double at
// each of thirty levels, and an include of an endless file. The reader runs
// into its address-space limit and says so; the fill is an "Error".
TEST_F(BadHeader, AHeaderPastTheReadersLimitsIsAnError) {
#if defined(TOLVANE_SANITIZED)
  GTEST_SKIP() << "readers of a sanitized build have no address-space limit";
#endif
  // Each macro stands for two of the level below, so FX_30 expands to 2^30, over a billion, ones
  // joined by plus signs, all from about thirty short lines.
  std::string doubling = "#define FX_0 1\n";
  for (int level = 1; level <= 30; ++level)
    doubling += "#define FX_" + std::to_string(level) + " FX_" + std::to_string(level - 1) +
                " + FX_" + std::to_string(level - 1) + "\n";
  // The expansion starts only where FX_30 is used, after a valid declaration of a function in the
  // list. The fill must still be an error: what was read before the limit is not handed out as a
  // partial result.
  doubling += "int fx_int(int i);\nint fx_all = FX_30;\n";
  const struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"doubling.h", doubling},
      {"endless.h", "int fx_int(int i);\n#include \"/dev/zero\"\n"},
  };
  for (const auto& c : cases) {
    Filling filling = fillWith(c.name, c.bytes);
    EXPECT_FALSE(filling.filled) << c.name;
    // Both headers end in the same text, which names the memory and the time limit together, so
    // the test does not depend on which of them is reached first.
    EXPECT_EQ(filling.message, std::string(c.name) +
                                   " cannot be read: it needs more memory or time than Tolvane "
                                   "allows the C header reader (2 GiB of memory, 20 seconds).");
    EXPECT_TRUE(filling.changes.empty()) << c.name;
  }
}

TEST_F(BadHeader, AHeaderThatDeclaresNoneOfTheListIsAnError) {
  // The header itself is fine and is read without errors. The exact message below proves that,
  // since errors would add a line about clang.
  Filling filling = fillWith("other.h", "#include <stdio.h>\nint other(int x);\n");
  EXPECT_FALSE(filling.filled);
  EXPECT_EQ(filling.message, "other.h declares none of the functions in the list.");
  EXPECT_TRUE(filling.changes.empty());
}

// Each broken line is one error; more than clang's usual limit of twenty
// are all counted, and what follows them is still read.
TEST_F(BadHeader, SyntaxErrorsGivePartialResultsAndTheirCount) {
  std::string broken = "int fx_int(int i);\n";
  // Each line lacks its closing parenthesis. The reader has to recover at the end of the line, or
  // one mistake would swallow the next declaration and the count would fall short of 25.
  for (int i = 0; i < 25; ++i) broken += "int fx_broken" + std::to_string(i) + "(int x;\n";
  // Stands after all the broken lines, so its row is filled only if reading did not stop at an
  // error limit.
  broken += "double fx_double(double d);\n";
  Filling filling = fillWith("broken.h", broken);
  ASSERT_TRUE(filling.filled) << filling.message;
  EXPECT_EQ(filling.changes,
            (std::vector<RowChange>{{0, "i.l", "Long"}, {1, "d.d", "Double"}}));
  EXPECT_EQ(filling.message,
            "Filled 2 of 3 rows from broken.h.\n"
            "1 row is not declared in broken.h and was left as it was: fx_text.\n"
            "clang reported 25 errors while reading it; an include folder may be missing.");
}

TEST_F(BadHeader, AMissingIncludeGivesWhatFollowsItAndOneError) {
  // clang calls a missing include a fatal error, yet the two declarations after it have to arrive.
  // They use built-in types only, so nothing in them depends on the missing file.
  Filling filling = fillWith("needs.h",
                             "#include <tolvane_no_such_header.h>\n"
                             "int fx_int(int i);\n"
                             "const char *fx_text(const char *text);\n");
  ASSERT_TRUE(filling.filled) << filling.message;
  EXPECT_EQ(filling.changes, (std::vector<RowChange>{{0, "i.l", "Long"},
                                                    {2, "text.p-utf8", "Integer"}}));
  EXPECT_EQ(filling.message,
            "Filled 2 of 3 rows from needs.h.\n"
            "1 row is not declared in needs.h and was left as it was: fx_double.\n"
            "clang reported 1 error while reading it; an include folder may be missing.");
}

TEST_F(BadHeader, TheHeadersOwnFolderIsSearched) {
  testfiles::writeFile(folder_ / "beside.h", "typedef double fx_real;\n");
  // The quoted form finds a file beside the header in any case; the one in angle brackets works
  // only if the header's folder is on the include path. beside.h has no guard, which is fine, as
  // C11 lets the same typedef be repeated.
  Filling filling = fillWith("main.h", "#include \"beside.h\"\n#include <beside.h>\n"
                                       "fx_real fx_double(fx_real d);\n");
  ASSERT_TRUE(filling.filled) << filling.message;
  EXPECT_EQ(filling.changes, (std::vector<RowChange>{{1, "d.d", "Double"}}));
  EXPECT_EQ(filling.message,
            "Filled 1 of 3 rows from main.h.\n"
            "2 rows are not declared in main.h and were left as they were: fx_int, fx_text.");
}

// The package that links the library brings the flags its header needs;
// when clang refuses its line (a flag for another compiler), the flags that
// steer the preprocessor are tried alone.
TEST_F(BadHeader, ThePackageFlagsOfTheLibraryAreGiven) {
  fs::create_directories(folder_ / "pc");
  fs::create_directories(folder_ / "inc");
  // Needs both flags of the package: the include folder to be found at all, and the definition of
  // FX_REAL to mean anything. If either is lost, fx_double cannot be filled.
  testfiles::writeFile(folder_ / "inc/fx_types.h", "typedef FX_REAL fx_real;\n");
  const char* old = std::getenv("PKG_CONFIG_LIBDIR");
  // Copied before setenv, because the pointer from getenv may no longer hold the old value once
  // the variable is changed. No value at all is kept apart from an empty one.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // This variable replaces pkg-config's default folders, so the package written here is the only
  // one it can find and the system's packages cannot affect the result.
  setenv("PKG_CONFIG_LIBDIR", (folder_ / "pc").c_str(), 1);
  // The second round adds a processor clang does not know. The result must be the same as in the
  // first, which shows that the include folder and the definition survive the second try.
  for (const char* extra : {"", " -march=tolvane-no-such-cpu"}) {
    testfiles::writeFile(folder_ / "pc/fxpkg.pc",
                         "Name: fxpkg\nDescription: test\nVersion: 1\n"
                         "Libs: -ltolvane_cheader_fixture\n"
                         "Cflags: -isystem " + (folder_ / "inc").string() +
                             " -DFX_REAL=double" + extra + "\n");
    Filling filling =
        fillWith("flagged.h", "#include <fx_types.h>\nfx_real fx_double(fx_real d);\n");
    // These checks do not end the test on failure, so the environment variable is still put back
    // further down.
    EXPECT_EQ(filling.message,
              "Filled 1 of 3 rows from flagged.h.\n"
              "2 rows are not declared in flagged.h and were left as they were: fx_int, fx_text.")
        << extra;
    EXPECT_EQ(filling.changes, (std::vector<RowChange>{{1, "d.d", "Double"}})) << extra;
  }
  // Written once more, now with -I in place of -isystem and without the definition, since only the
  // folder to start in is asked for.
  testfiles::writeFile(folder_ / "pc/fxpkg.pc",
                       "Name: fxpkg\nDescription: test\nVersion: 1\n"
                       "Libs: -ltolvane_cheader_fixture\nCflags: -I" + (folder_ / "inc").string() +
                           "\n");
  // Has to run while the variable still points to the test's package, so the result is kept and
  // compared after the environment is restored.
  std::string start = CHeaderFill::startingFolder(TOLVANE_CHEADER_FIXTURE);
  if (saved)
    setenv("PKG_CONFIG_LIBDIR", saved->c_str(), 1);
  else
    unsetenv("PKG_CONFIG_LIBDIR");
  EXPECT_EQ(start, (folder_ / "inc").string() + "/");
}

TEST_F(BadHeader, ACppHeaderIsReadAsCWithItsErrorsTold) {
  // Read as C, neither the namespace nor the class nor extern "C" is valid, so even fx_double,
  // which has C linkage in C++, is not found.
  Filling filling = fillWith("api.hpp",
                             "#include <string>\n"
                             "namespace fx { int fx_int(int i); }\n"
                             "class Widget { public: int size() const; };\n"
                             "extern \"C\" double fx_double(double d);\n");
  EXPECT_FALSE(filling.filled);
  EXPECT_TRUE(filling.changes.empty());
  // Only the start of the line about errors is compared, as their number depends on how clang
  // recovers from C++ syntax.
  EXPECT_TRUE(contains(filling.message, "api.hpp declares none of the functions in the list.\n"
                                        "clang reported "));
}

}  // namespace
