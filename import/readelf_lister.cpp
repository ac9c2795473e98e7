#include "import/readelf_lister.hpp"

#include "import/name_forecast.hpp"
#include "util/child_process.hpp"

#include <sys/wait.h>

#include <utility>

namespace ReadelfLister {

std::optional<ChildProcess::Started> start(const std::string& path) {
  // -W keeps long names whole; "--" keeps a path that begins with "-" from
  // being read as an option.
  return ChildProcess::startWithOutputPipe({"readelf", "-s", "-W", "--", path},
                                           {{"LC_ALL", "C"}});
}

Outcome listFunctions(const std::string& path, const SymbolListing::NameSink& sink,
                      const ExpectationSink& expected, std::size_t mostEntries,
                      std::size_t fileEntries) {
  auto child = start(path);
  if (!child) return {};
  return listFunctions(std::move(*child), sink, expected, mostEntries, fileEntries);
}

Outcome listFunctions(ChildProcess::Started child, const SymbolListing::NameSink& sink,
                      const ExpectationSink& expected, std::size_t mostEntries,
                      std::size_t fileEntries) {
  std::size_t names = 0;
  NameForecast forecast(mostEntries);
  forecast.fileTables(fileEntries);
  SymbolListing::TitleSink titles;
  if (expected) titles = [&](std::size_t entries) { forecast.table(entries, names); };
  // The decoding follows the user's locale, not the child's.
  SymbolListing::Parser parser(
      [&](std::string_view name) {
        ++names;
        sink(name);
      },
      std::move(titles));
  ChildProcess::readOutput(child, [&](std::string_view bytes) {
    parser.feed(bytes);
    if (!expected) return;
    if (auto last = SymbolListing::lastEntryNumber(bytes)) forecast.listed(*last + 1);
    expected(forecast.expected(names));
  });
  parser.finish();
  child.output.reset();
  if (expected) expected(names);  // all there is

  // The end of the output alone does not tell a finished listing from one
  // cut off by a signal (a kill, the OOM killer, a crash). The exit status
  // of a readelf that ended on its own is not looked at: it exits 1 for a
  // file it cannot read, which lists nothing, and also after errors that
  // leave the symbol listing whole. One that stays on after its listing
  // has nothing more to give: it is killed, and the listing stands.
  std::optional<int> status = ChildProcess::finish(child, ChildProcess::kExitWait);
  bool killed = status && WIFSIGNALED(*status);
  return {true, !killed};
}

}  // namespace ReadelfLister
