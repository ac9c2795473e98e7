// reading-parent HEADER LIBRARY: starts reading HEADER for LIBRARY as the
// ".h" command does, writes the pid of the header reader it started to
// standard output, and waits to be killed. Beside the stand-in reader, so
// that a test can end this program and watch what becomes of its reader.
#include "cheader/c_header_fill.hpp"

#include "support/child_state.hpp"

#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  CHeaderFill::Pending pending = CHeaderFill::start(CHeaderFill::library(argv[2]), argv[1]);
  const std::vector<childstate::Child> readers = childstate::children();
  std::printf("%d\n", readers.size() == 1 ? readers[0].pid : 0);
  std::fflush(stdout);
  for (;;) pause();
}
