#include "import/readelf_lister.hpp"

#include "import/child_process.hpp"

#include <sys/wait.h>

#include <chrono>

namespace ReadelfLister {

namespace {

// readelf exits as soon as it has closed its output; a child that lives on
// without it is not waited for any longer than this.
constexpr std::chrono::milliseconds kExitWait{5000};

// readelf announces the first table's size in the listing's first line or
// two; a start this long without it announces nothing.
constexpr std::size_t kAnnouncementWithin = 4096;

}  // namespace

Outcome listFunctions(const std::string& path, const SymbolListing::NameSink& sink,
                      const EntriesSink& entries) {
  // -W keeps long names whole; "--" keeps a path that begins with "-" from
  // being read as an option.
  auto child = ChildProcess::startWithOutputPipe({"readelf", "-s", "-W", "--", path},
                                                 {{"LC_ALL", "C"}});
  if (!child) return {};
  // The decoding follows the user's locale, not the child's.
  SymbolListing::Parser parser(sink);
  std::string start;  // the listing's first bytes, while they may announce a size
  bool listening = static_cast<bool>(entries);
  ChildProcess::readToEnd(child->output.get(), [&](std::string_view bytes) {
    if (listening) {
      start.append(bytes.substr(0, kAnnouncementWithin - start.size()));
      if (auto announced = SymbolListing::announcedEntries(start)) {
        entries(*announced);
        listening = false;
      } else if (start.size() >= kAnnouncementWithin) {
        listening = false;
      }
    }
    parser.feed(bytes);
  });
  parser.finish();
  child->output.reset();

  // The end of the output alone does not tell a finished listing from one
  // cut off by a signal (a kill, the OOM killer, a crash). The exit status
  // of a readelf that ended on its own is not looked at: it exits 1 for a
  // file it cannot read, which lists nothing, and also after errors that
  // leave the symbol listing whole.
  std::optional<int> status = ChildProcess::waitForExit(*child, kExitWait);
  bool killed = status && WIFSIGNALED(*status);
  return {true, !killed};
}

}  // namespace ReadelfLister
