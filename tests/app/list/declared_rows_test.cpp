// What the list keeps of the C headers its rows were filled from: both of
// two headers, the later reading of a row, what the export is given, and
// every header freed once no row is kept for it or the list is cleared.
#include "app/list/declared_rows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Binding = DeclaredRows::Binding;
using Shared = std::shared_ptr<const CDeclarations::Declarations>;

Shared header(const std::string& path, const std::vector<std::string>& functions) {
  auto made = std::make_shared<CDeclarations::Declarations>();
  made->header = path;
  for (const std::string& name : functions) made->functions[name].declaration = "int " + name + "(void)";
  return made;
}

const std::vector<FunctionRow> kRows = {
    {true, "a1", "", "Long"}, {true, "b1", "", "Long"}, {true, "a2", "", "Long"},
    {false, "b2", "", "Long"}, {true, "gone", "", "Long"},
};

// Row, header path, name and binding of what the export is given.
struct Seen {
  std::size_t row;
  std::string header;
  std::string name;
  Binding binding;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const DeclaredRows& kept, const std::vector<FunctionRow>& rows = kRows) {
  std::vector<Seen> out;
  for (const HeaderBuilder::Declared& d : kept.declared(rows)) {
    EXPECT_EQ(d.bound.function, &d.bound.header->functions.at(d.bound.name));
    out.push_back({d.row, d.bound.header->header, d.bound.name, d.bound.binding});
  }
  return out;
}

TEST(DeclaredRowsTest, TwoHeadersAreBothKeptAndGivenInRowOrder) {
  DeclaredRows kept;
  std::weak_ptr<const CDeclarations::Declarations> first, second;
  {
    Shared a = header("/inc/a.h", {"a1", "a2"});
    Shared b = header("/inc/b.h", {"b1", "b2"});
    first = a;
    second = b;
    kept.add(a, {{0, Binding::Prototype}, {2, Binding::Variadic}});
    kept.add(b, {{1, Binding::Prototype}, {3, Binding::Unbindable}});
    // A row whose name the header does not hold is no declared row.
    kept.add(header("/inc/c.h", {"other"}), {{4, Binding::Prototype}});
  }
  EXPECT_EQ(kept.headers(), 3u);
  EXPECT_FALSE(first.expired());
  EXPECT_FALSE(second.expired());
  // Unticked row 3 and the nameless row 4 are not given.
  EXPECT_EQ(seen(kept), (std::vector<Seen>{{0, "/inc/a.h", "a1", Binding::Prototype},
                                           {1, "/inc/b.h", "b1", Binding::Prototype},
                                           {2, "/inc/a.h", "a2", Binding::Variadic}}));
  std::vector<FunctionRow> ticked = kRows;
  ticked[3].ticked = true;
  EXPECT_EQ(seen(kept, ticked).at(3), (Seen{3, "/inc/b.h", "b2", Binding::Unbindable}));

  kept.clear();
  EXPECT_EQ(kept.headers(), 0u);
  EXPECT_TRUE(first.expired()) << "a cleared list still holds a header";
  EXPECT_TRUE(second.expired());
  EXPECT_TRUE(seen(kept).empty());
}

// Reading the same rows again takes them over; the header no row is kept
// for any longer is freed at once, so that rereading never piles up.
TEST(DeclaredRowsTest, ALaterReadingTakesItsRowsOverAndFreesWhatNoRowNeeds) {
  DeclaredRows kept;
  std::weak_ptr<const CDeclarations::Declarations> older;
  {
    Shared a = header("/inc/a.h", {"a1", "a2"});
    older = a;
    kept.add(a, {{0, Binding::Variadic}, {2, Binding::Prototype}});
  }
  for (int again = 0; again < 3; ++again)
    kept.add(header("/inc/new.h", {"a1", "a2"}), {{0, Binding::Prototype}, {2, Binding::Prototype}});
  EXPECT_TRUE(older.expired());
  EXPECT_EQ(kept.headers(), 1u);
  EXPECT_EQ(seen(kept), (std::vector<Seen>{{0, "/inc/new.h", "a1", Binding::Prototype},
                                           {2, "/inc/new.h", "a2", Binding::Prototype}}));
  // Nothing to keep: no header, no rows.
  kept.add(nullptr, {{1, Binding::Prototype}});
  kept.add(header("/inc/x.h", {"b1"}), {});
  EXPECT_EQ(kept.headers(), 1u);
}

}  // namespace
