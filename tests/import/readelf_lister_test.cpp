// How readelf is started and ended: its arguments, environment and
// descriptors, a missing readelf, one that stays on after its listing, and
// the names expected while it lists.
#include "import/readelf_lister.hpp"

#include "support/child_state.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string linkTarget(const std::string& link) {
  char target[PATH_MAX] = {};
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, length) : "";
}

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  void set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ReadelfListerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-lister.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Names list(const std::string& path, bool* started) {
    Names names;
    *started = ReadelfLister::listFunctions(
                   path, [&](std::string_view name) { names.emplace_back(name); })
                   .started;
    return names;
  }

  fs::path dir_;
  Environment environment_;
};

TEST_F(ReadelfListerTest, ReadelfGetsThePathWholeAndNothingElseOfOurs) {
  std::string report = (dir_ / "report").string();
  environment_.set("PATH", std::string(TOLVANE_PROBE_DIR) + ":" + std::getenv("PATH"));
  environment_.set("TOLVANE_PROBE_REPORT", report);
  environment_.set("TOLVANE_PROBE", "inherited");
  environment_.set("LC_ALL", "C.UTF-8");  // the child gets C whatever ours is

  // A descriptor that any child would inherit unless it is closed for it,
  // and a standard input that can be told apart from /dev/null.
  int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  std::string stdinFile = (dir_ / "stdin").string();
  std::ofstream(stdinFile) << "input\n";
  int savedStdin = dup(0);
  int input = open(stdinFile.c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  dup2(input, 0);
  close(input);

  const std::string path = "-a path with  blanks, \"double quotes\" and 'single' ones.so";
  bool started = false;
  Names names = list(path, &started);

  dup2(savedStdin, 0);
  close(savedStdin);
  close(stray);

  ASSERT_TRUE(started);
  EXPECT_EQ(names, Names{"probe_ran"});

  std::vector<std::string> args;
  std::map<std::string, std::string> values;
  std::map<int, std::string> descriptors;
  std::ifstream in(report);
  ASSERT_TRUE(in) << "the probe wrote no report";
  for (std::string line; std::getline(in, line);) {
    auto tab = line.find('\t');
    std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (key == "arg") {
      args.push_back(value);
    } else if (key == "fd") {
      auto second = value.find('\t');
      descriptors[std::stoi(value.substr(0, second))] = value.substr(second + 1);
    } else if (key == "env") {
      auto equals = value.find('=');
      values[value.substr(0, equals)] = value.substr(equals + 1);
    } else {
      values[key] = value;
    }
  }
  EXPECT_EQ(args, (std::vector<std::string>{"-s", "-W", "--", path}));
  EXPECT_EQ(values["LC_ALL"], "C");
  EXPECT_EQ(values["TOLVANE_PROBE"], "inherited");
  char cwd[PATH_MAX] = {};
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(values["cwd"], cwd);

  ASSERT_EQ(descriptors.size(), 3u) << "only standard input, output and error are open";
  EXPECT_EQ(descriptors[0], stdinFile);
  EXPECT_EQ(descriptors[1].rfind("pipe:", 0), 0u) << descriptors[1];
  EXPECT_EQ(descriptors[2], linkTarget("/proc/self/fd/2"));
}

TEST_F(ReadelfListerTest, MissingOrUnrunnableReadelfIsReported) {
  // PATH names a folder without readelf; then one whose readelf cannot run.
  environment_.set("PATH", dir_.string());
  bool started = true;
  EXPECT_TRUE(list("/bin/sh", &started).empty());
  EXPECT_FALSE(started);

  std::ofstream(dir_ / "readelf") << "#!/bin/sh\necho never\n";
  fs::permissions(dir_ / "readelf", fs::perms::owner_read | fs::perms::owner_write);
  started = true;
  EXPECT_TRUE(list("/bin/sh", &started).empty());
  EXPECT_FALSE(started);
  EXPECT_TRUE(childstate::children().empty());
}

// A readelf that stays on after its listing is ended; the listing stands,
// and no child is left behind.
TEST_F(ReadelfListerTest, AReadelfThatOutlivesItsListingIsEnded) {
  std::ofstream(dir_ / "readelf")
      << "#!/bin/sh\n"
         "printf '\\nSymbol table .x contains 1 entry:\\n   Num: Value\\n'\n"
         "printf '     1: 0000000000001100    10 FUNC    GLOBAL DEFAULT   11 stays_on\\n'\n"
         "exec >&-\n"
         "exec sleep 60\n";
  fs::permissions(dir_ / "readelf", fs::perms::owner_all);
  environment_.set("PATH", dir_.string() + ":" + std::getenv("PATH"));
  Names names;
  auto outcome = ReadelfLister::listFunctions(
      "/bin/sh", [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(names, Names{"stays_on"});
  EXPECT_TRUE(childstate::children().empty()) << "readelf was left running";
}

// While readelf lists, the number of names expected in all: never fewer
// than the names given so far, the total at the end, and never more than
// the believable announcements allow.
TEST_F(ReadelfListerTest, TheExpectedNamesFollowTheListing) {
  struct Case {
    const char* tables;  // ANNOUNCED:FUNCTIONS per table, for the announcing readelf
    std::size_t mostEntries;
    std::size_t names;
    std::size_t mostExpected;  // the most any expectation may say
  };
  const Case cases[] = {
      {"60000:60000", SIZE_MAX, 60000, 60000},
      {"60000:60000 40000:40000", SIZE_MAX, 100000, 100000},
      {"1000000000000:3", SIZE_MAX, 3, 3},
      {"1000000000000:30000", 40000, 30000, 40000},
  };
  environment_.set("PATH", std::string(TOLVANE_ANNOUNCING_READELF_DIR) + ":" +
                               std::getenv("PATH"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    environment_.set("TOLVANE_FAKE_TABLES", c.tables);
    std::size_t names = 0;
    std::vector<std::size_t> heard;
    auto outcome = ReadelfLister::listFunctions(
        "/bin/sh", [&](std::string_view) { ++names; },
        [&](std::size_t expected) {
          EXPECT_GE(expected, names);
          heard.push_back(expected);
        },
        c.mostEntries);
    ASSERT_TRUE(outcome.complete);
    EXPECT_EQ(names, c.names);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), c.names);
    EXPECT_LE(*std::max_element(heard.begin(), heard.end()), c.mostExpected);
  }
}

}  // namespace
