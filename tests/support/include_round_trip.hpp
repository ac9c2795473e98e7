// The round trip of a written include: its bytes read back as Tolvane
// opens them, onto the rows a fresh import of the same library gives,
// must give the rows they were written from, and exporting those rows
// again the same bytes.
#pragma once

#include "export/header_builder.hpp"
#include "export/include_reader.hpp"
#include "export/include_restore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testfiles {

// `rows` as a fresh import (and the same headers' filling) gives them: a
// ticked row is as imported again, an unticked one is as the header left
// it, which the file does not tell.
inline std::vector<FunctionRow> asImported(std::vector<FunctionRow> rows) {
  for (FunctionRow& row : rows)
    if (row.ticked) row = {false, row.name, "", std::string(kImportedReturnType)};
  return rows;
}

// `bytes` were written by HeaderBuilder from `rows` and `extras`: read
// back, they restore `rows` (ticks and cells) and, with the declarations
// kept where the file wrote them, build to the same bytes.
inline void expectRoundTrip(const std::string& bytes, const std::vector<FunctionRow>& rows,
                            const HeaderBuilder::Extras& extras = {}) {
  IncludeReader::Reading reading = IncludeReader::parse(bytes);
  ASSERT_TRUE(reading.include) << "the written file does not open: " << reading.problem;
  const IncludeReader::Include& include = *reading.include;
  std::vector<FunctionRow> restored = asImported(rows);
  IncludeRestore::Plan plan = IncludeRestore::restore(restored, include.bindings);
  EXPECT_TRUE(plan.missing.empty()) << plan.missing.front();
  EXPECT_TRUE(plan.surplus.empty()) << plan.surplus.front();
  EXPECT_EQ(restored, rows) << "the ticks and cells differ once opened";

  HeaderBuilder::Extras again;
  again.soname = include.soname;
  for (const HeaderBuilder::Declared& declared : extras.declared)
    if (plan.keepsDeclaration(static_cast<int>(declared.row))) again.declared.push_back(declared);
  const std::string path = IncludeReader::pathCandidates(include.libraryPath).front();
  EXPECT_EQ(HeaderBuilder::encode(HeaderBuilder::build(path, restored, again)), bytes)
      << "exporting the opened file again gives other bytes";
}

}  // namespace testfiles
