#include "util/child_process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

struct ExitWatch {
  std::mutex mutex;
  std::condition_variable exited;
  std::optional<int> status;
};

namespace {

// The child's output pipe, and the reads from it.
constexpr int kPipeSize = 1 << 18;
// A read that finds less than this in the pipe is followed by a moment's
// wait for more (readOutput): short enough that the fastest readelf fills
// well under the pipe meanwhile.
constexpr std::size_t kShortRead = kPipeSize / 4;
constexpr std::chrono::microseconds kGatherWait{500};

// The child's wait status once it has been reaped, waiting at most
// `timeout` for that.
std::optional<int> statusWithin(ExitWatch& watch, std::chrono::microseconds timeout) {
  std::unique_lock lock(watch.mutex);
  watch.exited.wait_for(lock, timeout, [&] { return watch.status.has_value(); });
  return watch.status;
}

// Reads `fd` until end of file; `gather` runs after every chunk handed on,
// and ends the reading when it gives false.
template <class Gather>
void readUntilEnd(int fd, const std::function<void(std::string_view)>& sink, Gather gather) {
  // As large as the pipe: one read takes whatever has piled up while the
  // last chunk was handled.
  constexpr std::size_t kBufferSize = kPipeSize;
  auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    ssize_t got = ::read(fd, buffer.get(), kBufferSize);
    if (got > 0) {
      sink(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
      if (!gather(static_cast<std::size_t>(got))) return;
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

gpointer runReaper(gpointer context) {
  GMainLoop* loop = g_main_loop_new(static_cast<GMainContext*>(context), FALSE);
  g_main_loop_run(loop);  // for the life of the process
  g_main_loop_unref(loop);
  return nullptr;
}

// The context that watches children. Its own thread iterates it, so a child
// is reaped as soon as it exits, also while the toolkit's loop is not
// iterated (an import blocks it for as long as it reads). Without that
// thread, the default context reaps, at the loop's next iteration.
GMainContext* reaperContext() {
  static GMainContext* const context = [] {
    GMainContext* own = g_main_context_new();
    GThread* thread = g_thread_try_new("tolvane-reaper", runReaper, own, nullptr);
    if (!thread) {
      g_main_context_unref(own);
      return g_main_context_default();
    }
    g_thread_unref(thread);
    return own;
  }();
  return context;
}

using WatchRef = std::shared_ptr<ExitWatch>;

// Runs on the reaper's thread; the child is gone once the watch fires.
void onChildExit(GPid pid, gint status, gpointer data) {
  ExitWatch& watch = **static_cast<WatchRef*>(data);
  {
    std::lock_guard lock(watch.mutex);
    watch.status = status;
  }
  watch.exited.notify_all();
  g_spawn_close_pid(pid);
}

void dropWatchRef(gpointer data) { delete static_cast<WatchRef*>(data); }

void reapInBackground(GPid pid, const WatchRef& exit) {
  GSource* watch = g_child_watch_source_new(pid);
  g_source_set_callback(watch, G_SOURCE_FUNC(onChildExit), new WatchRef(exit), dropWatchRef);
  g_source_attach(watch, reaperContext());
  g_source_unref(watch);
}

std::vector<gchar*> argumentsOf(const std::vector<std::string>& argv) {
  std::vector<gchar*> args;
  for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

GStrvPtr environmentWith(const std::vector<std::pair<std::string, std::string>>& setVariables) {
  GStrvPtr environment(g_get_environ());
  for (const auto& [name, value] : setVariables)
    environment.reset(g_environ_setenv(environment.release(), name.c_str(), value.c_str(), TRUE));
  return environment;
}

Started started(GPid pid, UniqueFd output) {
  // A pipe of 256 KiB lets the child write on while its reader is busy for
  // a moment, and still stays in the cores' caches: with 1 MiB, readelf ran
  // a tenth slower on listings of many megabytes. Where the system refuses,
  // the pipe keeps its size.
  (void)fcntl(output.get(), F_SETPIPE_SZ, kPipeSize);
  auto exit = std::make_shared<ExitWatch>();
  reapInBackground(pid, exit);
  return Started{pid, std::move(output), exit, {}};
}

// A child that posix_spawn starts begins on this thread's core, and this
// thread, woken as the child execs, takes the core back from it: the child
// then waits there, runnable, until this thread blocks, while another core
// may stand idle, since a woken thread is not moved to an idle core on
// every machine. Moved off this core once and given back every core it may
// use, the child runs from the start beside this thread. Where it may use
// one core only, or nothing can be learned, it is left where it is.
void moveOffThisCore(pid_t child) {
  cpu_set_t allowed;
  if (sched_getaffinity(child, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) return;
  cpu_set_t elsewhere = allowed;
  CPU_CLR(here, &elsewhere);
  if (sched_setaffinity(child, sizeof elsewhere, &elsewhere) != 0) return;
  // Given back at once: the child stays where it was moved to, and from
  // there on the scheduler places it as any other.
  (void)sched_setaffinity(child, sizeof allowed, &allowed);
}

// Closes every descriptor from `from` up but `kept`; async-signal-safe.
void closeFrom(int from, int kept) {
  auto closeRange = [](unsigned first, unsigned last) {
    if (first > last) return;
    if (syscall(SYS_close_range, first, last, 0) == 0) return;
    // A kernel without close_range: the descriptors one by one.
    struct rlimit open;
    unsigned end = getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur < 65536
                       ? unsigned(open.rlim_cur) : 65536u;
    for (unsigned fd = first; fd <= last && fd < end; ++fd) ::close(int(fd));
  };
  closeRange(unsigned(from), unsigned(kept) - 1);
  closeRange(unsigned(kept) + 1, ~0u);
}

// In the forked child, until the exec: only async-signal-safe calls, since
// the other threads of this process are gone in it. Reports a failure on
// `report` and ends the child.
[[noreturn]] void becomeLimited(gchar* const* args, gchar* const* environment, int input,
                                int output, int report, pid_t parent, const Limits& limits) {
  // Ends with the starting thread; a parent gone before the signal was
  // armed has left the child to init already.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  if (limits.addressSpace) {
    struct rlimit space = {limits.addressSpace, limits.addressSpace};
    if (setrlimit(RLIMIT_AS, &space) != 0) _exit(127);
  }
  if (limits.cpuSeconds) {
    struct rlimit cpu = {limits.cpuSeconds, limits.cpuSeconds + 1};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(127);
  }
  if (dup2(output, STDOUT_FILENO) < 0) _exit(127);
  if (input >= 0 && dup2(input, STDIN_FILENO) < 0) _exit(127);
  closeFrom(STDERR_FILENO + 1, report);
  // argv[0] with a slash is run as it is, without the PATH lookup.
  if (std::strchr(args[0], '/'))
    execve(args[0], args, environment);
  else
    execvpe(args[0], args, environment);
  int error = errno;
  (void)!::write(report, &error, sizeof error);
  _exit(127);
}

// A file in memory holding `bytes`, read from its start: a child's standard
// input that never blocks its writer, however much it holds.
UniqueFd inputFile(std::string_view bytes) {
  UniqueFd file(memfd_create("tolvane-input", MFD_CLOEXEC));
  if (!file) return file;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t wrote = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return UniqueFd();
    done += static_cast<std::size_t>(wrote);
  }
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return UniqueFd();
  return file;
}

// A pipe whose ends are both closed on exec: (reading end, writing end).
std::optional<std::pair<UniqueFd, UniqueFd>> closedOnExecPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  return std::pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

std::optional<Started> startWithOutputPipe(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& setVariables, const Limits& limits,
    const Input& input) {
  std::vector<gchar*> args = argumentsOf(argv);
  GStrvPtr environment = environmentWith(setVariables);
  // The child's end of its standard input, and this process's, if any.
  UniqueFd standardInput, sendingEnd;
  if (input.bytes && !(standardInput = inputFile(*input.bytes))) return std::nullopt;
  if (input.later) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    standardInput.reset(ends[0]);
    sendingEnd.reset(ends[1]);
    // The child only reads; this process only writes.
    ::shutdown(standardInput.get(), SHUT_WR);
  }
  auto pipe = closedOnExecPipe();
  // Tells the exec's failure; closed by a successful exec.
  auto failurePipe = closedOnExecPipe();
  if (!pipe || !failurePipe) return std::nullopt;
  auto& [output, writingEnd] = *pipe;
  auto& [failure, report] = *failurePipe;

  // fork, not posix_spawn: the limits and the parent's death signal are set
  // in the child before its program runs.
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0)
    becomeLimited(args.data(), environment.get(), standardInput ? standardInput.get() : -1,
                  writingEnd.get(), report.get(), parent, limits);
  writingEnd.reset();
  report.reset();
  standardInput.reset();
  int error = 0;
  ssize_t got;
  do got = ::read(failure.get(), &error, sizeof error);
  while (got < 0 && errno == EINTR);
  if (got != 0) {
    // The program could not be run: the child has ended, reap it here.
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return std::nullopt;
  }
  Started child = started(pid, std::move(output));
  child.input = std::move(sendingEnd);
  return child;
}

bool sendInput(Started& child, std::string_view bytes) {
  bool sent = child.input.get() >= 0;
  for (std::size_t done = 0; sent && done < bytes.size();) {
    // MSG_NOSIGNAL: a child gone is a false here, not a SIGPIPE that ends
    // this process.
    ssize_t wrote =
        ::send(child.input.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    sent = wrote > 0;
    if (sent) done += static_cast<std::size_t>(wrote);
  }
  child.input.reset();
  return sent;
}

Handle handleOf(const Started& child) { return {child.pid, child.exit}; }

void kill(const Handle& child) {
  // Under the watch's lock, the status not set yet: the child has not been
  // reaped, so the pid is still its own.
  std::lock_guard lock(child.exit->mutex);
  if (child.exit->status) return;
  ::kill(child.pid, SIGKILL);
}

void kill(const Started& child) { kill(handleOf(child)); }

std::optional<Started> startWithOutputPipe(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& setVariables) {
  std::vector<gchar*> args = argumentsOf(argv);
  GStrvPtr environment = environmentWith(setVariables);

  // posix_spawn starts the child without copying this process's page
  // tables (glibc clones with the memory shared until the exec), which a
  // fork of a toolkit program takes milliseconds over. The child gets the
  // pipe's writing end as its standard output and closes every descriptor
  // from 3 up; standard input and error are inherited. Both pipe ends are
  // CLOEXEC, so the reading end stays out of this and any later child.
  auto pipe = closedOnExecPipe();
  if (!pipe) return std::nullopt;
  auto& [output, input] = *pipe;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> ownedActions(
      &actions, posix_spawn_file_actions_destroy);
  if (posix_spawn_file_actions_adddup2(&actions, input.get(), STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) != 0)
    return std::nullopt;
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up on PATH as execvp does and reports a
  // program that cannot be run as an error, with no child left behind.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.get()) != 0)
    return std::nullopt;
  moveOffThisCore(pid);
  input.reset();  // the child holds the writing end: its exit ends the output
  return started(pid, std::move(output));
}

std::optional<int> waitForExit(const Started& child, std::chrono::milliseconds timeout) {
  return statusWithin(*child.exit, timeout);
}

std::optional<int> finish(Started& child, std::chrono::milliseconds limit) {
  if (child.output) {
    // Still writing, or able to: without a reader it is only in the way.
    kill(child);
    child.output.reset();
  } else if (std::optional<int> status = waitForExit(child, limit)) {
    return status;
  } else {
    kill(child);  // closed its output and stayed
  }
  // A killed child is reaped at once; `limit` only bounds a reaper held up.
  (void)waitForExit(child, limit);
  return std::nullopt;
}

void readToEnd(int fd, const std::function<void(std::string_view)>& sink) {
  readUntilEnd(fd, sink, [](std::size_t) { return true; });
}

bool readToEnd(int fd, std::size_t limit, const std::function<void(std::string_view)>& sink) {
  std::size_t total = 0;
  bool within = true;
  readUntilEnd(
      fd,
      [&](std::string_view bytes) {
        within = bytes.size() <= limit - total;
        if (within) sink(bytes);
        total += bytes.size();
      },
      [&](std::size_t) { return within; });
  return within;
}

void readOutput(const Started& child, const std::function<void(std::string_view)>& sink) {
  // A reader blocked on the pipe is woken by each of the child's writes, a
  // few kilobytes each, and a thread woken by a write is placed beside the
  // writer: readelf then shared its core with the reading and ran a tenth
  // slower. After a short read the reader waits a moment instead, on the
  // child's exit, so that the rest of the output is read as soon as the
  // child has gone.
  readUntilEnd(child.output.get(), sink, [&child](std::size_t got) {
    if (got < kShortRead) (void)statusWithin(*child.exit, kGatherWait);
    return true;
  });
}

}  // namespace ChildProcess
