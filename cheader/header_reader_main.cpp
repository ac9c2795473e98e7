// tolvane-header-reader HEADER [CLANG-FLAG]...
// Parses HEADER as C with libclang and writes what it declares to standard
// output in the answer of reader_answer.hpp; Tolvane runs it so that libclang
// is never loaded into the window's process, and a crash inside it ends
// this program alone. Exits 0 once the whole answer is written (also for a
// header libclang cannot parse), 2 when it is started wrongly, 1 when its
// output cannot be written.
#include "cheader/clang_reader.hpp"
#include "cheader/reader_answer.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tolvane-header-reader HEADER [CLANG-FLAG]...\n", stderr);
    return 2;
  }
  std::vector<std::string> flags(argv + 2, argv + argc);
  bool written = false;
  ClangReader::read(argv[1], flags, [&](const HeaderReader::Reading& reading) {
    std::string answer = ReaderAnswer::encode(reading);
    written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    // Closed at once: the program reading it goes on while the unit is freed.
    written = std::fclose(stdout) == 0 && written;
  });
  return written ? 0 : 1;
}
