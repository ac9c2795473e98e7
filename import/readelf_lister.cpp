#include "import/readelf_lister.hpp"

#include "import/child_process.hpp"

namespace ReadelfLister {

bool listFunctions(const std::string& path, const SymbolListing::NameSink& sink) {
  // -W keeps long names whole; "--" keeps a path that begins with "-" from
  // being read as an option.
  auto child = ChildProcess::startWithOutputPipe({"readelf", "-s", "-W", "--", path},
                                                 {{"LC_ALL", "C"}});
  if (!child) return false;
  // The decoding follows the user's locale, not the child's.
  SymbolListing::Parser parser(sink);
  ChildProcess::readToEnd(child->output.get(),
                          [&parser](std::string_view bytes) { parser.feed(bytes); });
  parser.finish();
  return true;
}

}  // namespace ReadelfLister
