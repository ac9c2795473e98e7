// A header reader that fails: one that dies or is killed in the middle of
// its answer, writes a malformed one, exits with a failure or outlives its
// output before its answer is whole. Each gives "Error" with a plain text
// and changes nothing, and leaves no child and no descriptor behind; what a
// reader does after a whole answer changes nothing of it. The reader here
// is a stand-in beside this test (fake_header_reader.cpp), steered by the
// header's text.
#include "cheader/c_header_fill.hpp"
#include "util/child_process.hpp"

#include "support/child_state.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using CHeaderFill::Filling;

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
    return CHeaderFill::fill(rows_, TOLVANE_CHEADER_FIXTURE, header);
  }

  testfiles::TempFolder scratch_{"tolvane-reader-fault"};
  const fs::path& folder_ = scratch_.path();
  int stray_ = -1;
  std::vector<FunctionRow> rows_ = {{true, "fx_int", "", "Long"}, {true, "fx_double", "", "Long"}};
};

// The reader's answer is whole once its end line is read: whatever the
// reader does after it cannot change it, so the rows are filled from it at
// once, and the reader, killed, is reaped in the background.
TEST_F(ReaderFault, AWholeAnswerFillsTheRowsWhateverTheReaderDoesAfter) {
  const struct Case {
    const char* what;
    std::string ending;
  } cases[] = {
      {"exits", "exit 0"},
      {"crashes", "signal 11"},
      {"exits with a failure", "exit 1"},
      {"tells it ran out of its limits", "exit 3"},
      {"closes its output and stays", "linger"},
  };
  // The first reading starts the reaper, whose descriptor stays for the
  // life of the process; the descriptors are counted after it.
  ASSERT_TRUE(fillWith("exit 0", kWhole).filled);
  ASSERT_TRUE(childstate::childrenOnceGone().empty());
  const std::vector<std::string> descriptors = childstate::openDescriptorLinks();
  for (const auto& c : cases) {
    Filling filling = fillWith(c.ending, kWhole);
    EXPECT_TRUE(filling.filled) << c.what << ": " << filling.message;
    EXPECT_EQ(filling.changes, (std::vector<CHeaderFill::RowChange>{{0, "i.l", "Long"},
                                                                  {1, "d.d", "Double"}}))
        << c.what;
    EXPECT_EQ(filling.message, "Filled 2 of 2 rows from steer.h.") << c.what;
    // One that would stay for a minute is killed: no child, running or
    // defunct, and no descriptor is left soon after.
    EXPECT_TRUE(childstate::childrenOnceGone().empty()) << c.what;
    EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors) << c.what;
  }
}

TEST_F(ReaderFault, AReaderThatEndsWithoutAWholeAnswerIsAnError) {
  const std::string noAnswer =
      "steer.h cannot be read: the C header reader stopped without an answer.";
  const std::string overLimits =
      "steer.h cannot be read: it needs more memory or time than Tolvane allows the C header "
      "reader (2 GiB of memory, 20 seconds).";
  const std::string half = kWhole.substr(0, kWhole.size() / 2);
  const struct Case {
    const char* what;
    std::string ending;
    std::string answer;
    std::string message;
  } cases[] = {
      {"cut short", "exit 0", half, noAnswer},
      {"malformed", "exit 0", "tolvane-header-reader 1\nstatus read\nerrors many\nend 0\n",
       noAnswer},
      {"killed mid-answer", "signal 9", half, noAnswer},
      {"crashed mid-answer", "signal 11", half, noAnswer},
      {"a failure mid-answer", "exit 1", half, noAnswer},
      {"nothing at all", "exit 0", "", noAnswer},
      {"over its memory", "exit 3", "", overLimits},
      {"over its CPU time mid-answer", "signal 24", half, overLimits},
      {"outliving a cut output", "linger", half, noAnswer},
      {"libclang missing",  "exit 127", "",
       "The C header reader (libclang) cannot be loaded; is libclang1-14 installed?"},
  };
  const std::vector<std::string> descriptors = childstate::openDescriptorLinks();
  for (const auto& c : cases) {
    Filling filling = fillWith(c.ending, c.answer);
    EXPECT_FALSE(filling.filled) << c.what;
    EXPECT_EQ(filling.message, c.message) << c.what;
    EXPECT_TRUE(filling.changes.empty()) << c.what;
    // The reader was reaped before the fill returned: its status told why.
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
    CHeaderFill::Pending pending =
        CHeaderFill::start(CHeaderFill::library(TOLVANE_CHEADER_FIXTURE), header);
    ASSERT_EQ(childstate::children().size(), 1u) << "the reader runs once started";
  }
  EXPECT_TRUE(childstate::children().empty());
  EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors);
}

// A reader whose answer has no end is killed once the answer is past what
// Tolvane takes; the fill is an "Error" and nothing is left behind.
TEST_F(ReaderFault, AnAnswerWithoutEndIsCutAndAnError) {
  const std::vector<std::string> descriptors = childstate::openDescriptorLinks();
  Filling filling = fillWith("flood", kWhole);
  EXPECT_FALSE(filling.filled);
  EXPECT_EQ(filling.message,
            "steer.h cannot be read: the C header reader's answer is longer than Tolvane takes "
            "(64 MiB).");
  EXPECT_TRUE(childstate::children().empty());
  EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors);
}

// The limits of /proc/PID/limits that the reader runs under: its address
// space and its CPU time, soft and hard.
std::vector<std::string> readerLimits(int pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::vector<std::string> found;
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max cpu time") && !line.starts_with("Max address space")) continue;
    std::istringstream fields(line.substr(25));
    std::string soft, hard;
    fields >> soft >> hard;
    found.push_back(line.substr(0, line.find("  ")) + ": " + soft + " " + hard);
  }
  return found;
}

TEST_F(ReaderFault, TheReaderRunsUnderItsLimits) {
  fs::path header = folder_ / "steer.h";
  testfiles::writeFile(header, "stay\n" + kWhole);
  CHeaderFill::Pending pending =
      CHeaderFill::start(CHeaderFill::library(TOLVANE_CHEADER_FIXTURE), header);
  std::vector<childstate::Child> readers = childstate::children();
  ASSERT_EQ(readers.size(), 1u);
#if defined(TOLVANE_SANITIZED)
  const std::string space = "unlimited unlimited";
#else
  const std::string space = "2147483648 2147483648";
#endif
  EXPECT_EQ(readerLimits(readers[0].pid),
            (std::vector<std::string>{"Max cpu time: 20 21", "Max address space: " + space}));
}

// However the program that started a reader ends, by a kill it cannot
// catch or by one it does not, the reader ends with it. This test takes the
// orphaned reader in, as init would, to see how it ended.
TEST_F(ReaderFault, TheReaderEndsWithItsProgram) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  fs::path header = folder_ / "steer.h";
  testfiles::writeFile(header, "stay\n" + kWhole);
  for (int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal);
    auto parent = ChildProcess::startWithOutputPipe(
        {TOLVANE_READING_PARENT, header.string(), TOLVANE_CHEADER_FIXTURE}, {});
    ASSERT_TRUE(parent);
    // Its one line: the program stays until it is killed.
    std::string said;
    for (char c = 0; c != '\n' && read(parent->output.get(), &c, 1) == 1;) said += c;
    const int reader = std::atoi(said.c_str());
    ASSERT_GT(reader, 0) << said;
    ASSERT_EQ(kill(parent->pid, signal), 0);
    ASSERT_TRUE(ChildProcess::waitForExit(*parent, std::chrono::milliseconds(10000)));

    int status = 0;
    pid_t reaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((reaped = waitpid(reader, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (reaped == 0) {
      kill(reader, SIGKILL);
      waitpid(reader, &status, 0);
    }
    EXPECT_EQ(reaped, reader) << "the reader outlived its program";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
