// tolvane-purebasic-check FILE...: prints each rule a generated PureBasic
// file breaks (PureBasicCheck::problems) as "FILE: line N: what"; exit
// status 0 when every file is valid, 1 when one is not, 2 when one cannot
// be read.
#include "support/purebasic_check.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << argv[i] << ": cannot be read\n";
      status = 2;
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    for (const std::string& problem : PureBasicCheck::problems(bytes.str())) {
      std::cout << argv[i] << ": " << problem << '\n';
      if (status == 0) status = 1;
    }
  }
  return status;
}
