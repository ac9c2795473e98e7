// A header reader that fails: one that dies or is killed in the middle of
// its answer, writes a malformed one, exits with a failure or outlives its
// output. Each gives "Error" with a plain text and changes nothing, and
// leaves no child and no descriptor behind. The reader here is a stand-in
// beside this test (fake_header_reader.cpp), steered by the header's text.
#include "cheader/header_fill.hpp"

#include "import/child_state.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using HeaderFill::Filling;

const std::string kWhole =
    "tolvane-header-reader 1\nstatus read\nerrors 0\n"
    "function\tfx_int\tint\tfixed\ti\tint\n"
    "function\tfx_double\tdouble\tfixed\td\tdouble\n"
    "end 2\n";

class ReaderFault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    // Open, and not closed on exec: the reader must not get it all the same.
    stray_ = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray_, 0);
  }
  void TearDown() override { close(stray_); }

  // Fills the rows from a header that tells the stand-in how to end and
  // what to answer.
  Filling fillWith(const std::string& ending, const std::string& answer) {
    fs::path header = folder_ / "steer.h";
    testfiles::writeFile(header, ending + "\n" + answer);
    return HeaderFill::fill(rows_, TOLVANE_CHEADER_FIXTURE, header);
  }

  testfiles::TempFolder scratch_{"tolvane-reader-fault"};
  const fs::path& folder_ = scratch_.path();
  int stray_ = -1;
  std::vector<FunctionRow> rows_ = {{true, "fx_int", "", "Long"}, {true, "fx_double", "", "Long"}};
};

TEST_F(ReaderFault, AWholeAnswerFillsTheRows) {
  Filling filling = fillWith("exit 0", kWhole);
  EXPECT_TRUE(filling.filled) << filling.message;
  EXPECT_EQ(filling.changes, (std::vector<HeaderFill::RowChange>{{0, "i.l", "Long"},
                                                                {1, "d.d", "Double"}}));
  EXPECT_EQ(filling.message, "Filled 2 of 2 rows from steer.h.");
}

TEST_F(ReaderFault, AReaderThatEndsWithoutAWholeAnswerIsAnError) {
  const std::string noAnswer =
      "steer.h cannot be read: the C header reader stopped without an answer.";
  const struct Case {
    const char* what;
    std::string ending;
    std::string answer;
    std::string message;
  } cases[] = {
      {"cut short", "exit 0", kWhole.substr(0, kWhole.size() / 2), noAnswer},
      {"malformed", "exit 0", "tolvane-header-reader 1\nstatus read\nerrors many\nend 0\n",
       noAnswer},
      {"killed mid-answer", "signal 9", kWhole.substr(0, kWhole.size() / 2), noAnswer},
      {"crashed after a whole answer", "signal 11", kWhole, noAnswer},
      {"a failure after a whole answer", "exit 1", kWhole, noAnswer},
      {"nothing at all", "exit 0", "", noAnswer},
      {"outliving its output", "linger", kWhole, noAnswer},
      {"libclang missing",  "exit 127", "",
       "The C header reader (libclang) cannot be loaded; is libclang1-14 installed?"},
  };
  const std::vector<std::string> descriptors = childstate::openDescriptorLinks();
  for (const auto& c : cases) {
    Filling filling = fillWith(c.ending, c.answer);
    EXPECT_FALSE(filling.filled) << c.what;
    EXPECT_EQ(filling.message, c.message) << c.what;
    EXPECT_TRUE(filling.changes.empty()) << c.what;
    // The reader was reaped before the fill returned.
    EXPECT_TRUE(childstate::children().empty()) << c.what;
    EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors) << c.what;
  }
}

// A reading started and then given up (its header chosen, the command gone
// before the answer was wanted) ends the reader, even one that would stay
// for a minute, and leaves no child and no descriptor behind.
TEST_F(ReaderFault, AReadingDroppedUnfinishedEndsTheReader) {
  fs::path header = folder_ / "steer.h";
  testfiles::writeFile(header, "linger\n" + kWhole);
  const std::vector<std::string> descriptors = childstate::openDescriptorLinks();
  {
    HeaderFill::Pending pending =
        HeaderFill::start(HeaderFill::library(TOLVANE_CHEADER_FIXTURE), header);
    ASSERT_EQ(childstate::children().size(), 1u) << "the reader runs once started";
  }
  EXPECT_TRUE(childstate::children().empty());
  EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors);
}

}  // namespace
