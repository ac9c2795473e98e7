// Starting a program with its standard output on a pipe, without a shell,
// reaping it in the background once it exits, and the one way every child
// is ended. GLib only.
#pragma once

#include "util/unique.hpp"

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ChildProcess {

// Where the reaper leaves the child's wait status for whoever asks.
struct ExitWatch;

struct Started {
  GPid pid = 0;     // the child; reaped on a thread of its own once it exits
  UniqueFd output;  // the reading end of the child's standard output
  std::shared_ptr<ExitWatch> exit;
  UniqueFd input;   // this end of the child's standard input, when asked for
};

// What a child may take of the machine. A child started with limits also
// ends when the thread that started it ends, however that ends (a kill
// included); so it must be started from a thread that outlives it, such as
// the window's.
struct Limits {
  unsigned long long addressSpace = 0;  // bytes of address space; 0: no bound
  unsigned cpuSeconds = 0;              // seconds of CPU time; 0: no bound
};

// A child to end from any thread while another one reads its output.
struct Handle {
  GPid pid = 0;
  std::shared_ptr<ExitWatch> exit;
};

// Starts argv[0], looked up on PATH as execvp does, with `argv` as its
// arguments and the inherited environment with `setVariables` (name, value)
// set over it. Standard input, standard error and the working directory are
// inherited; no other descriptor of this process is open in the child.
// nullopt when the program cannot be found or run, or when no pipe or
// process can be made; no child exists then.
std::optional<Started> startWithOutputPipe(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& setVariables);

// The same, the child held to `limits` from before it runs its program: it
// gets SIGXCPU past the CPU time and SIGKILL a second later, and its
// allocations fail past the address space. argv[0] is run as execvp would.
// What a limited child reads on its standard input instead of inheriting it.
struct Input {
  // All of these bytes, from a file in memory, so that no write can block.
  std::optional<std::string_view> bytes;
  // Or what this process sends later (sendInput) through a socket, so that
  // the child can be started before its input is known.
  bool later = false;
};

std::optional<Started> startWithOutputPipe(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& setVariables, const Limits& limits,
    const Input& input = {});

// Sends `bytes` to the standard input of `child`, started with Input::later,
// and ends that input. False when the child does not take them all (it has
// gone, say); this process gets no SIGPIPE for it either way.
bool sendInput(Started& child, std::string_view bytes);

Handle handleOf(const Started& child);

// Kills the child with SIGKILL unless it has been reaped already; safe from
// any thread, and more than once.
void kill(const Handle& child);
void kill(const Started& child);

// The child's wait status (as waitpid reports it) once it has exited and
// been reaped, waiting at most `timeout` for that; nullopt when it still
// runs by then.
std::optional<int> waitForExit(const Started& child, std::chrono::milliseconds timeout);

// How long a child that has closed its output is given to exit before it
// is killed: the programs started here exit as soon as they close theirs.
inline constexpr std::chrono::milliseconds kExitWait{5000};

// Ends `child`, closes its output and waits for it to be reaped. A child
// whose output was read to its end and closed is given `limit` to exit and
// killed if it outlives that; one whose output is still open has nobody to
// read it any more and is killed at once. The wait status of a child that
// exited of itself (a signal it got from elsewhere included); nullopt for
// one killed here.
std::optional<int> finish(Started& child, std::chrono::milliseconds limit);

// Reads `fd` until end of file, handing every chunk to `sink` as it arrives.
// A read error other than an interruption ends the reading like end of file.
void readToEnd(int fd, const std::function<void(std::string_view)>& sink);

// Reads `fd` as readToEnd does, but at most `limit` bytes: false, with the
// rest left unread, when there is more.
bool readToEnd(int fd, std::size_t limit, const std::function<void(std::string_view)>& sink);

// Reads the child's output as readToEnd does, in fewer and larger chunks:
// after a read that found little, the child is given half a millisecond to
// write more, or less when it exits meanwhile. For output that comes in a
// flood, such as a listing; it ends with the output, as readToEnd does.
void readOutput(const Started& child, const std::function<void(std::string_view)>& sink);

}  // namespace ChildProcess
