// The import's reader without a display: readelf (fake ones on PATH, and
// the real one on the fixture library) listed on the reader's thread, the
// rows handed over whole, how a listing ended, the expectation it gives on
// the way, memory that runs out, a reader dropped on the way, and readers
// started while the thread still reads another's listing.
#include "import/listing_reader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

void PrintTo(const FunctionRow& row, std::ostream* out) {
  *out << testing::PrintToString(row.name) << (row.ticked ? " ticked" : "") << " | "
       << testing::PrintToString(row.parameters) << " | "
       << testing::PrintToString(row.returnType);
}

namespace {

namespace fs = std::filesystem;
using End = ListingReader::End;

constexpr std::uint64_t kManyBytes = std::uint64_t{1} << 40;

std::vector<FunctionRow> rowsOf(const std::vector<std::string>& names) {
  std::vector<FunctionRow> rows;
  for (const auto& name : names) rows.push_back({false, name, "", "Long"});
  return rows;
}

// One record line as readelf writes it for a function named `name`.
std::string functionLine(const std::string& name) {
  return "     1: 0000000000001100    10 FUNC    GLOBAL DEFAULT   11 " + name;
}

class ListingReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-reader.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
    path_ = std::getenv("PATH");
    setenv("PATH", (dir_.string() + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // A readelf on PATH that runs `script` (sh).
  void fakeReadelf(const std::string& script) {
    std::ofstream(dir_ / "readelf") << "#!/bin/sh\n" << script << "\n";
    fs::permissions(dir_ / "readelf", fs::perms::owner_all);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(ListingReaderTest, RowsAreHandedOverWholeWithTheirEnd) {
  const std::string header =
      "printf '\\nSymbol table .x contains 3 entries:\\n   Num: Value\\n'\n";
  struct Case {
    const char* what;
    std::string script;  // empty: no readelf on PATH at all
    End end;
    std::vector<FunctionRow> rows;
  };
  const Case cases[] = {
      {"a listing", header + "printf '" + functionLine("one") + "\\n" + functionLine("two") +
                        "\\n'",
       End::Listed, rowsOf({"one", "two"})},
      {"a NUL in a name ends it there, as the list keeps texts",
       header + "printf '" + functionLine("cut\\000here") + "\\n'", End::Listed, rowsOf({"cut"})},
      {"a failing readelf that lists nothing", "echo 'readelf: Error: not ELF' >&2; exit 1",
       End::Listed, {}},
      {"a listing ended by a signal", header + "printf '" + functionLine("one") +
                                          "\\n'; kill -9 $$",
       End::CutShort, {}},
      {"no readelf", "", End::NoReadelf, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.script.empty())
      setenv("PATH", dir_.c_str(), 1);
    else
      fakeReadelf(c.script);
    if (c.script.empty()) fs::remove(dir_ / "readelf");
    ListingReader reader("/bin/sh", kManyBytes);
    EXPECT_EQ(reader.path(), "/bin/sh");
    EXPECT_EQ(reader.end(), c.end);
    EXPECT_EQ(reader.takeRows(), c.rows);
    setenv("PATH", (dir_.string() + ":" + path_).c_str(), 1);
  }
}

TEST_F(ListingReaderTest, TheRealReadelfListsTheFixtureLibrary) {
  setenv("PATH", path_.c_str(), 1);
  ListingReader reader(TOLVANE_IMPORT_FIXTURE, kManyBytes);
  ASSERT_EQ(reader.end(), End::Listed);
  std::vector<FunctionRow> rows = reader.takeRows();
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows.front(), (FunctionRow{false, "versioned_call", "", "Long"}));
}

// While a listing goes on, the progress tells the rows it is expected to
// give; it ends with the rows there are, and never lets an announcement
// beyond what the file holds on disk show.
TEST_F(ListingReaderTest, ProgressExpectsTheRowsTheListingGives) {
  struct Case {
    const char* tables;  // ANNOUNCED:FUNCTIONS per table, for the announcing readelf
    std::uint64_t bytesOnDisk;
    std::size_t rows;
    std::size_t mostExpected;
  };
  const Case cases[] = {
      {"80000:80000", kManyBytes, 80000, 80000},
      {"80000:40000 80000:80000", kManyBytes, 120000, 160000},
      {"2147483647:30000", 40000 * 16, 30000, 40000},
  };
  setenv("PATH", (std::string(TOLVANE_ANNOUNCING_READELF_DIR) + ":" + path_).c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    setenv("TOLVANE_FAKE_TABLES", c.tables, 1);
    ListingReader reader("/bin/sh", c.bytesOnDisk);
    ListingReader::Progress progress;
    std::size_t mostExpected = 0;
    while (!(progress = reader.next(progress)).ended) {
      EXPECT_GE(progress.expected, progress.rows);
      mostExpected = std::max(mostExpected, progress.expected);
    }
    EXPECT_EQ(progress.rows, c.rows);
    EXPECT_EQ(progress.expected, c.rows);
    EXPECT_LE(mostExpected, c.mostExpected);
    EXPECT_EQ(reader.end(), End::Listed);
    EXPECT_EQ(reader.takeRows().size(), c.rows);
  }
  unsetenv("TOLVANE_FAKE_TABLES");
}

// Rows that do not fit into memory end the listing without them, and the
// next listing is read as if nothing had happened.
TEST_F(ListingReaderTest, MemoryThatRunsOutEndsTheListingWithoutRows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
  // The thread and its allocator arena exist before the limit, holding
  // next to nothing.
  fakeReadelf("printf '\\nSymbol table .x contains 1 entry:\\n   Num: Value\\n" +
              functionLine("first") + "\\n'");
  {
    ListingReader warmUp("/bin/sh", kManyBytes);
    ASSERT_EQ(warmUp.end(), End::Listed);
  }
  // 400,000 functions with names of 800 characters: about 360 MB of rows,
  // far beyond the limit and the room the thread's arena keeps in reserve.
  fakeReadelf(
      "printf '\\nSymbol table .x contains 400000 entries:\\n   Num: Value\\n'\n"
      "awk 'BEGIN { pad = sprintf(\"%800s\", \"\"); gsub(/ /, \"n\", pad);"
      " for (i = 0; i < 400000; i++)"
      " printf \"%6d: 0000000000001000     1 FUNC    GLOBAL DEFAULT   11 f%d%s\\n\", i, i, pad }'");
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (32 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  End end;
  std::size_t rows;
  {
    ListingReader reader("/bin/sh", kManyBytes);
    end = reader.end();
    rows = reader.takeRows().size();
  }
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  EXPECT_EQ(end, End::OutOfMemory);
  EXPECT_EQ(rows, 0u);

  fakeReadelf("printf '\\nSymbol table .x contains 1 entry:\\n   Num: Value\\n" +
              functionLine("after") + "\\n'");
  ListingReader after("/bin/sh", kManyBytes);
  EXPECT_EQ(after.end(), End::Listed);
  EXPECT_EQ(after.takeRows(), rowsOf({"after"}));
#endif
}

// A reader dropped before its listing has ended stops readelf, however
// much it would still list, and the next listing is read as ever.
TEST_F(ListingReaderTest, AReaderDroppedMidListingStopsReadelf) {
  const fs::path pidFile = dir_ / "pid";
  // Writes function lines until its output is closed; its pid goes first.
  fakeReadelf("echo $$ >'" + pidFile.string() + "'\n" +
              "printf '\\nSymbol table .x contains 9 entries:\\n   Num: Value\\n'\n" +
              "exec yes '" + functionLine("again") + "'");
  auto listing = std::make_unique<ListingReader>("/bin/sh", kManyBytes);
  ListingReader::Progress progress;
  progress = listing->next(progress);  // readelf has listed
  ASSERT_FALSE(progress.ended);
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);

  auto dropped = std::async(std::launch::async, [&] { listing.reset(); });
  ASSERT_EQ(dropped.wait_for(std::chrono::minutes(1)), std::future_status::ready)
      << "dropping the reader waited for an endless listing";
  // The child ends on the closed pipe and is reaped.
  bool gone = false;
  for (int tries = 0; tries < 6000 && !gone; ++tries) {
    gone = kill(pid, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "readelf still ran, or was never reaped";

  fakeReadelf("printf '\nSymbol table .x contains 1 entry:\n   Num: Value\n" +
              functionLine("after") + "\n'");
  ListingReader after("/bin/sh", kManyBytes);
  EXPECT_EQ(after.end(), End::Listed);
  EXPECT_EQ(after.takeRows(), rowsOf({"after"}));
}

// Runs `work` on a thread of its own and tells whether it returned within a
// minute. A `work` that hangs keeps its thread, and what it holds, to the
// end of the run, so it holds only what it shares.
bool returnsWithinAMinute(std::function<void()> work) {
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread([work = std::move(work), returned] {
    work();
    returned->set_value();
  }).detach();
  return done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

// Two readers started back to back while the thread still reads a third's
// listing: each listing is read in its turn, whether the first reader is
// read to its end or dropped while the second lives (as the browse button
// drops the listing of a guessed file), and no reader waits for ever.
TEST_F(ListingReaderTest, ReadersStartedBackToBackEachGetTheirListing) {
  const fs::path release = dir_ / "release";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  // Lists one function named after the file; the file "busy" then waits
  // until "release" has been written and closed.
  fakeReadelf("for path; do :; done\n"
              "printf '\\nSymbol table .x contains 9 entries:\\n   Num: Value\\n'\n"
              "printf '%s\\n' '" + functionLine("") + "'\"${path##*/}\"\n"
              "if [ \"${path##*/}\" = busy ]; then timeout 60 cat '" + release.string() +
              "' >/dev/null; fi");
  struct Readers {
    std::unique_ptr<ListingReader> busy, first, second;
    std::vector<FunctionRow> busyRows, firstRows, secondRows;
  };
  for (bool dropFirst : {false, true}) {
    SCOPED_TRACE(dropFirst ? "the first dropped unread" : "each read to its end");
    auto readers = std::make_shared<Readers>();
    readers->busy = std::make_unique<ListingReader>((dir_ / "busy").string(), kManyBytes);
    // The thread has taken the busy listing and reads it.
    ASSERT_FALSE(readers->busy->next({}).ended);
    readers->first = std::make_unique<ListingReader>((dir_ / "first").string(), kManyBytes);
    readers->second = std::make_unique<ListingReader>((dir_ / "second").string(), kManyBytes);
    std::ofstream(release) << "go\n";  // opens once the busy readelf waits there

    ASSERT_TRUE(returnsWithinAMinute([readers, dropFirst] {
      readers->busyRows = readers->busy->takeRows();
      if (dropFirst)
        readers->first.reset();
      else
        readers->firstRows = readers->first->takeRows();
      readers->secondRows = readers->second->takeRows();
    })) << "a reader waited for a listing that was never read";
    EXPECT_EQ(readers->busyRows, rowsOf({"busy"}));
    EXPECT_EQ(readers->firstRows, dropFirst ? rowsOf({}) : rowsOf({"first"}));
    EXPECT_EQ(readers->secondRows, rowsOf({"second"}));
  }
}

}  // namespace
