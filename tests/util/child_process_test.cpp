// Children started on a pipe without a shell: reaped while nobody iterates
// a main loop, their exit status, their output read whole both ways, and
// how each is ended.
#include "util/child_process.hpp"

#include "support/child_state.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

// Polls `done` until it holds or `timeoutMs` passes; no main loop runs.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ChildProcess, ChildrenAreReapedWithoutAMainLoop) {
  // Nothing iterates a main loop in this test: the child must still go
  // away once it has exited, also when it outlives its output.
  struct Case {
    const char* script;
    bool runsOnAfterOutput;
  };
  for (const Case& c : {Case{"echo listing", false}, Case{"exec >&-; sleep 1", true},
                        Case{"kill -9 $$", false}}) {
    SCOPED_TRACE(c.script);
    auto child = ChildProcess::startWithOutputPipe({"sh", "-c", c.script}, {});
    ASSERT_TRUE(child);
    std::string output;
    ChildProcess::readToEnd(child->output.get(), [&](std::string_view bytes) { output += bytes; });
    if (c.runsOnAfterOutput) {
      // The reading ended with the output, not with the child.
      auto running = childstate::children();
      ASSERT_EQ(running.size(), 1u);
      EXPECT_NE(running[0].state, 'Z');
    }
    EXPECT_TRUE(waitFor([&] { return !childstate::exists(child->pid); }))
        << "child " << child->pid << " was not reaped";
  }
  EXPECT_TRUE(childstate::children().empty());
}

TEST(ChildProcess, TheExitStatusIsThereOnceTheChildHasGone) {
  using std::chrono::milliseconds;
  struct Case {
    const char* script;
    bool signalled;
    int code;  // exit code or signal number
  };
  for (const Case& c : {Case{"echo listing", false, 0}, Case{"echo part; exit 3", false, 3},
                        Case{"echo part; kill -9 $$", true, 9},
                        Case{"echo part; kill -15 $$", true, 15}}) {
    SCOPED_TRACE(c.script);
    auto child = ChildProcess::startWithOutputPipe({"sh", "-c", c.script}, {});
    ASSERT_TRUE(child);
    ChildProcess::readToEnd(child->output.get(), [](std::string_view) {});
    std::optional<int> status = ChildProcess::waitForExit(*child, milliseconds(10000));
    ASSERT_TRUE(status);
    EXPECT_EQ(WIFSIGNALED(*status), c.signalled);
    EXPECT_EQ(c.signalled ? WTERMSIG(*status) : WEXITSTATUS(*status), c.code);
    EXPECT_TRUE(waitFor([&] { return !childstate::exists(child->pid); }));
  }

  // A child that outlives its output: no status until it exits.
  auto child = ChildProcess::startWithOutputPipe({"sh", "-c", "exec >&-; sleep 1"}, {});
  ASSERT_TRUE(child);
  ChildProcess::readToEnd(child->output.get(), [](std::string_view) {});
  EXPECT_FALSE(ChildProcess::waitForExit(*child, milliseconds(0)));
  std::optional<int> status = ChildProcess::waitForExit(*child, milliseconds(10000));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
}

// Both ways of reading a child's output: the plain one, and the one that
// waits a moment after a short read for more to pile up.
std::string readAll(const ChildProcess::Started& child, bool gathered) {
  std::string output;
  auto sink = [&](std::string_view bytes) { output += bytes; };
  if (gathered)
    ChildProcess::readOutput(child, sink);
  else
    ChildProcess::readToEnd(child.output.get(), sink);
  return output;
}

TEST(ChildProcess, ReadsEverythingTheChildWrote) {
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "line" + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    const char* script;
    std::string output;
  };
  const Case cases[] = {
      // More than a pipe holds, and written before the child exits.
      {"a flood", "head -c 3000000 /dev/zero", std::string(3000000, '\0')},
      // Short writes far apart, each a short read.
      {"a trickle", "for i in $(seq 1 20); do echo line$i; sleep 0.01; done", lines},
      {"the output closed while the child runs on", "echo first; exec >&-; sleep 1",
       "first\n"},
      {"nothing", "true", ""},
  };
  for (const Case& c : cases) {
    for (bool gathered : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (gathered ? ", gathered" : ", plain"));
      auto child = ChildProcess::startWithOutputPipe({"sh", "-c", c.script}, {});
      ASSERT_TRUE(child);
      std::string output = readAll(*child, gathered);
      EXPECT_EQ(output.size(), c.output.size());
      EXPECT_TRUE(output == c.output);
      EXPECT_TRUE(waitFor([&] { return !childstate::exists(child->pid); }));
    }
  }
}


// Every way a child ends through finish: waited for when it has closed its
// output, killed at once when its output is still open (nobody reads it any
// more), killed after the limit when it stays on without its output; and
// reaped before finish returns, whichever way it went.
TEST(ChildProcess, FinishEndsAndReapsEveryChild) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    const char* script;
    bool readToEnd;             // the output read to its end and closed first
    milliseconds limit;
    std::optional<int> status;  // the wait status finish gives; nullopt: killed by it
  };
  const Case cases[] = {
      {"exits of itself", "echo answer; exit 3", true, milliseconds(60000), 3 << 8},
      {"killed from elsewhere", "echo part; kill -9 $$", true, milliseconds(60000), SIGKILL},
      // The limit is far beyond the child's own end: only a kill at once
      // gives no status.
      {"its output not read", "exec sleep 30", false, milliseconds(60000), std::nullopt},
      {"stays on without its output", "exec >&-; exec sleep 60", true, milliseconds(1000),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto child = ChildProcess::startWithOutputPipe({"sh", "-c", c.script}, {});
    ASSERT_TRUE(child);
    if (c.readToEnd) {
      ChildProcess::readToEnd(child->output.get(), [](std::string_view) {});
      child->output.reset();
    }
    EXPECT_EQ(ChildProcess::finish(*child, c.limit), c.status);
    EXPECT_FALSE(child->output);
    EXPECT_FALSE(childstate::exists(child->pid)) << "child " << child->pid << " was not reaped";
  }
  EXPECT_TRUE(childstate::children().empty());
}

}  // namespace
