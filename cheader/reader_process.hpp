// Reading a C header in a process of its own: the header reader program
// (tolvane-header-reader, which links libclang) is found beside the running
// program, started without a shell, and its answer read back. libclang is
// never loaded here, and a crash inside it ends the reader alone. No toolkit
// here.
#pragma once

#include "cheader/c_declarations.hpp"
#include "cheader/reader_answer.hpp"
#include "util/child_process.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ReaderProcess {

using CDeclarations::Reading;
using CDeclarations::Status;

// The file name of the header reader program.
inline constexpr const char* kReaderName = "tolvane-header-reader";

// What a header reader may take. The largest headers here (gtk/gtk.h with
// every header it includes, glib.h, Python.h, openssl/evp.h with
// openssl/ssl.h) need at most about 300 MiB of address space and well under
// a second of CPU time; a header past these bounds (macros that expand
// without end, an include of an endless file) ends the reading instead of
// the machine's memory.
inline constexpr unsigned long long kAddressSpaceLimit = 2ull << 30;  // 2 GiB
inline constexpr unsigned kCpuSecondsLimit = 20;
// The longest answer taken from a reader: gtk/gtk.h's is under 1 MB.
inline constexpr std::size_t kAnswerLimit = std::size_t(64) << 20;  // 64 MiB

// The limits a reader is started with. A build with the address sanitizer,
// whose shadow memory takes terabytes of address space, bounds its readers'
// CPU time alone.
ChildProcess::Limits readerLimits();

// Stops a reading from any thread: the reader working for it, or one
// started for it later, is killed at once, and the reading ends as Stopped.
class Stopper {
 public:
  void stop();
  bool stopped();

  // For the reading: `reader` is the one to kill on stop(); false, with the
  // reader killed, when the stop came first.
  bool attach(const ChildProcess::Handle& reader);
  // The reader is reaped: nothing to kill any more.
  void detach();

 private:
  std::mutex mutex_;
  bool stopped_ = false;
  std::optional<ChildProcess::Handle> running_;
};

// The header reader for a program in `programFolder`: the installed one,
// `programFolder/../libexec/tolvane/tolvane-header-reader`, else the one
// beside it (a build tree); nullopt when neither is an executable file.
std::optional<std::string> readerFor(const std::string& programFolder);

class Asking;

// A reader started ahead of its header: libclang loaded, waiting for what
// to read, so that a reading begun with it does not wait for that. Dropped
// unused, it ends the reader and reaps it.
class Waiting {
 public:
  Waiting() = default;
  Waiting(Waiting&&) = default;
  Waiting& operator=(Waiting&&) = default;
  ~Waiting();

  // Whether a reader waits here.
  bool ready() const { return child_ != nullptr; }

 private:
  friend Waiting prepare();
  friend Asking start(const std::string& header, const std::vector<std::string>& flags,
                      const std::shared_ptr<Stopper>& stopper, const std::string* wantedNames,
                      Waiting* waiting);
  std::unique_ptr<ChildProcess::Started> child_;
};

// Starts a reader ahead, held to readerLimits(), from a thread that outlives
// it; none waits (ready() false) when the reader cannot be found or started,
// and `start` then starts one as usual.
Waiting prepare();

// A reading begun by `start`: the reader already at work on the header, or
// the answer that needed no reader. Dropped before `finish`, it kills the
// reader and reaps it.
class Asking {
 public:
  Asking(Asking&&) = default;
  Asking& operator=(Asking&&) = delete;
  ~Asking();

 private:
  friend Asking start(const std::string& header, const std::vector<std::string>& flags,
                      const std::shared_ptr<Stopper>& stopper, const std::string* wantedNames,
                      Waiting* waiting);
  friend class Answered;
  explicit Asking(Status status) : status_(status) {}

  Status status_;
  std::unique_ptr<ChildProcess::Started> child_;
  std::shared_ptr<Stopper> stopper_;
};

// Checks `header` and starts the reader on it with `flags`, held to
// readerLimits(), returning at once: the reader parses while the caller does
// other work. `stopper`, when given, can stop it. The reader ends with the
// thread that calls this, which must therefore wait for it.
// With `wantedNames` (function names, each ended by "\n"), the reader tells
// only those functions and what they reach, which saves it describing the
// rest of a large header. With `waiting` ready, its reader is given the
// header instead of a new one started (and `waiting` is left empty).
Asking start(const std::string& header, const std::vector<std::string>& flags,
             const std::shared_ptr<Stopper>& stopper = {},
             const std::string* wantedNames = nullptr, Waiting* waiting = nullptr);

// The answer of a reading, read to its end and decoded, while its reader may
// still be exiting (which takes a large header's reader milliseconds): what
// is worked out from it meanwhile is kept once `confirm` says it stands.
// Dropped unconfirmed, it ends the reader (and, unless the answer was whole,
// reaps it).
class Answered {
 public:
  // Waits for the reading `asking` to be answered, with `read`'s `wanted`.
  // Safe on another thread than the one that started it. `functionsTold`,
  // when the answer says that its functions are all told, is called with
  // the reading so far, on this thread, while the reader still works on the
  // rest (see ReaderAnswer::Decoding).
  Answered(Asking asking, const std::unordered_set<std::string_view>& wanted,
           ReaderAnswer::Decoding::FunctionsTold functionsTold = {});
  Answered(Answered&&) = default;
  Answered& operator=(Answered&&) = delete;
  ~Answered();

  // The reading as the answer tells it, or none (a status but Read or
  // Unparsed) when it is already known that it does not stand.
  Reading& reading() { return reading_; }

  // When the answer was read to its end, if a reader gave one.
  std::optional<std::chrono::steady_clock::time_point> answeredAt() const { return answeredAt_; }

  // True when the reading stands, as `read` would give it; false, with
  // reading() now telling why, when it does not. A whole, well-formed
  // answer stands whatever its reader does after it (exits with a failure,
  // crashes, stays): the reader is killed and left to the background
  // reaper, without a wait. Any other answer waits for the reader's exit,
  // whose status tells why it stopped. A stop (Stopper) before this gives
  // Stopped either way.
  bool confirm();

 private:
  Reading reading_;
  bool answered_ = false;  // the reader wrote anything at all
  bool whole_ = false;     // ... and its answer decoded to its end line
  std::optional<std::chrono::steady_clock::time_point> answeredAt_;
  std::unique_ptr<ChildProcess::Started> child_;
  std::shared_ptr<Stopper> stopper_;
};

// Waits for the reading `asking` and gives its answer, with `read`'s
// contract. Safe on another thread than the one that started it.
Reading finish(Asking asking, const std::unordered_set<std::string_view>& wanted);

// Parses `header` (file-system bytes) as C with `flags` added to clang's
// command line (besides the header's own folder and clang's resource
// folder, which are always given), function bodies skipped, going on past
// errors, in the header reader found for the running program. Only
// functions named in `wanted` are kept. When this returns, a reader that
// gave a whole answer is killed and is reaped in the background (Answered::
// confirm), any other has exited and been reaped; a reader that is missing,
// cannot load libclang or ends without a whole answer gives NoReader,
// NoLibclang or NoAnswer, one past its limits OverLimits, an answer past
// kAnswerLimit TooLong (the reader killed), a reading stopped by `stopper`
// Stopped.
Reading read(const std::string& header, const std::vector<std::string>& flags,
             const std::unordered_set<std::string_view>& wanted,
             const std::shared_ptr<Stopper>& stopper = {},
             const std::string* wantedNames = nullptr);

}  // namespace ReaderProcess
