#include "cheader/reader_process.hpp"

#include "cheader/reader_answer.hpp"
#include "util/child_process.hpp"
#include "util/unique.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ReaderProcess {

namespace {

// A reading that gives nothing but why.
Reading unread(Status status) {
  Reading reading;
  reading.status = status;
  return reading;
}

// The exit status of a program the dynamic loader could not start, here
// for want of libclang.
constexpr int kLoaderFailed = 127;

// What the bytes of `header` allow before clang is asked: Read when they
// may be a C text.
Status screen(const std::string& header) {
  struct stat info;
  if (stat(header.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Status::Missing;
  FilePtr file(std::fopen(header.c_str(), "rb"));
  if (!file) return Status::Missing;
  bool blank = true;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\0') return Status::NotText;
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') blank = false;
    }
  }
  if (std::ferror(file.get())) return Status::Missing;
  return blank ? Status::Empty : Status::Read;
}

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The folder of the running program, from the kernel rather than argv[0].
std::optional<std::string> programFolder() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || std::size_t(length) >= path.size()) return std::nullopt;
  path.resize(std::size_t(length));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return path.substr(0, slash == 0 ? 1 : slash);
}

// What a reader's wait status tells when it is not a whole answer.
Status failure(int status, bool answered) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == ReaderAnswer::kOverLimitsExit)
    return Status::OverLimits;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kLoaderFailed && !answered)
    return Status::NoLibclang;
  // The reader leaves SIGXCPU, sent at the CPU time's limit, to end it.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return Status::OverLimits;
  return Status::NoAnswer;
}

}  // namespace

ChildProcess::Limits readerLimits() {
#if defined(TOLVANE_SANITIZED)
  return {0, kCpuSecondsLimit};
#else
  return {kAddressSpaceLimit, kCpuSecondsLimit};
#endif
}

void Stopper::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  if (running_) ChildProcess::kill(*running_);
}

bool Stopper::stopped() {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool Stopper::attach(const ChildProcess::Handle& reader) {
  std::lock_guard lock(mutex_);
  running_ = reader;
  if (stopped_) ChildProcess::kill(reader);
  return !stopped_;
}

void Stopper::detach() {
  std::lock_guard lock(mutex_);
  running_.reset();
}

Asking::~Asking() {
  if (!child_) return;
  ChildProcess::finish(*child_, ChildProcess::kExitWait);  // killed, its answer unread
  if (stopper_) stopper_->detach();
}

std::optional<std::string> readerFor(const std::string& folder) {
  for (std::string path : {folder + "/../libexec/tolvane/" + kReaderName,
                           folder + "/" + kReaderName})
    if (isExecutableFile(path)) return path;
  return std::nullopt;
}

// The request a waiting reader reads on its standard input: the header and
// each flag ended by a NUL, an empty one after the flags, then the wanted
// names, each ended by "\n" (all of the unit's functions without them).
std::string requestOf(const std::string& header, const std::vector<std::string>& flags,
                      const std::string* wantedNames) {
  std::string request = header;
  request += '\0';
  for (const std::string& flag : flags) {
    request += flag;
    request += '\0';
  }
  request += '\0';
  if (wantedNames) request += *wantedNames;
  return request;
}

std::optional<std::vector<std::string>> readerArguments() {
  std::optional<std::string> folder = programFolder();
  std::optional<std::string> reader = folder ? readerFor(*folder) : std::nullopt;
  if (!reader) return std::nullopt;
  return std::vector<std::string>{*reader};
}

Waiting prepare() {
  Waiting waiting;
  std::optional<std::vector<std::string>> argv = readerArguments();
  if (!argv) return waiting;
  argv->push_back("--request");
  ChildProcess::Input input;
  input.later = true;
  if (auto child = ChildProcess::startWithOutputPipe(*argv, {}, readerLimits(), input))
    waiting.child_ = std::make_unique<ChildProcess::Started>(std::move(*child));
  return waiting;
}

Waiting::~Waiting() {
  if (child_) ChildProcess::finish(*child_, ChildProcess::kExitWait);  // killed, unused
}

Asking start(const std::string& header, const std::vector<std::string>& flags,
             const std::shared_ptr<Stopper>& stopper, const std::string* wantedNames,
             Waiting* waiting) {
  if (stopper && stopper->stopped()) return Asking(Status::Stopped);
  Status screened = screen(header);
  if (screened != Status::Read) return Asking(screened);

  std::unique_ptr<ChildProcess::Started> child;
  // A reader that waits is told what to read; one that has gone meanwhile
  // is replaced by a new one.
  if (waiting && waiting->child_) {
    child = std::move(waiting->child_);
    if (!ChildProcess::sendInput(*child, requestOf(header, flags, wantedNames))) {
      ChildProcess::finish(*child, ChildProcess::kExitWait);
      child.reset();
    }
  }
  if (!child) {
    std::optional<std::vector<std::string>> argv = readerArguments();
    if (!argv) return Asking(Status::NoReader);
    if (wantedNames) argv->push_back("--wanted");
    argv->push_back(header);
    argv->insert(argv->end(), flags.begin(), flags.end());
    ChildProcess::Input input;
    if (wantedNames) input.bytes = *wantedNames;
    auto started = ChildProcess::startWithOutputPipe(*argv, {}, readerLimits(), input);
    if (!started) return Asking(Status::NoReader);
    child = std::make_unique<ChildProcess::Started>(std::move(*started));
  }
  Asking asking(Status::Read);
  asking.child_ = std::move(child);
  asking.stopper_ = stopper;
  if (stopper) stopper->attach(ChildProcess::handleOf(*asking.child_));
  return asking;
}

// The answer is read up to kAnswerLimit and decoded as it arrives, while
// the reader still works on the rest of it.
Answered::Answered(Asking asking, const std::unordered_set<std::string_view>& wanted,
                   ReaderAnswer::Decoding::FunctionsTold functionsTold)
    : reading_(unread(asking.status_)),
      child_(std::move(asking.child_)),
      stopper_(std::move(asking.stopper_)) {
  if (!child_) return;
  ReaderAnswer::Decoding decoding(&wanted, std::move(functionsTold));
  bool whole = ChildProcess::readToEnd(child_->output.get(), kAnswerLimit, [&](std::string_view bytes) {
    answered_ = answered_ || !bytes.empty();
    decoding.take(bytes);
  });
  if (!whole) {
    reading_ = unread(Status::TooLong);
    return;  // the reader is killed, its output unread, when confirmed
  }
  child_->output.reset();
  answeredAt_ = std::chrono::steady_clock::now();
  std::optional<Reading> decoded = decoding.finish();
  whole_ = decoded.has_value();
  reading_ = decoded ? std::move(*decoded) : unread(Status::NoAnswer);
}

Answered::~Answered() {
  if (child_) confirm();
}

bool Answered::confirm() {
  if (child_ && whole_) {
    // The reader writes its end line once its reading is done, so nothing
    // it does after that changes the answer; its exit is not waited for (a
    // large header's reader takes milliseconds to give its memory back).
    // The kill ends one that lingers and is harmless to one exiting; the
    // reaper reaps it either way.
    ChildProcess::kill(*child_);
    child_.reset();
  } else if (child_) {
    std::unique_ptr<ChildProcess::Started> child = std::move(child_);
    std::optional<int> status = ChildProcess::finish(*child, ChildProcess::kExitWait);
    if (reading_.status == Status::TooLong) {
      // killed for its length; its status tells nothing more
    } else if (!status) {
      reading_ = unread(Status::NoAnswer);  // closed its output and stayed
    } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      reading_ = unread(failure(*status, answered_));
    }
  }
  if (stopper_) {
    stopper_->detach();
    if (stopper_->stopped()) reading_ = unread(Status::Stopped);
    stopper_.reset();
  }
  return reading_.status == Status::Read || reading_.status == Status::Unparsed;
}

Reading finish(Asking asking, const std::unordered_set<std::string_view>& wanted) {
  Answered answered(std::move(asking), wanted);
  answered.confirm();
  return std::move(answered.reading());
}

Reading read(const std::string& header, const std::vector<std::string>& flags,
             const std::unordered_set<std::string_view>& wanted,
             const std::shared_ptr<Stopper>& stopper, const std::string* wantedNames) {
  return finish(start(header, flags, stopper, wantedNames), wanted);
}

}  // namespace ReaderProcess
