// A stand-in for readelf, installed under that name in a folder of its own:
// writes how it was started (arguments, two environment variables, working
// directory, open descriptors) to the file named by TOLVANE_PROBE_REPORT,
// one "key<TAB>value" per line, and lists one function, probe_ran.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // The descriptors first, before this program opens any of its own.
  std::vector<std::string> descriptors;
  if (DIR* dir = opendir("/proc/self/fd")) {
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
      char target[PATH_MAX] = {};
      std::string link = "/proc/self/fd/" + name;
      ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
      descriptors.push_back(name + "\t" + (length > 0 ? std::string(target, length) : "?"));
    }
    closedir(dir);
  }

  const char* reportPath = std::getenv("TOLVANE_PROBE_REPORT");
  if (!reportPath) return 2;
  FILE* report = std::fopen(reportPath, "w");
  if (!report) return 2;
  for (int i = 1; i < argc; ++i) std::fprintf(report, "arg\t%s\n", argv[i]);
  for (const char* variable : {"LC_ALL", "TOLVANE_PROBE"}) {
    const char* value = std::getenv(variable);
    std::fprintf(report, "env\t%s=%s\n", variable, value ? value : "(unset)");
  }
  char cwd[PATH_MAX] = {};
  std::fprintf(report, "cwd\t%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (const auto& line : descriptors) std::fprintf(report, "fd\t%s\n", line.c_str());
  std::fclose(report);

  std::printf("\nSymbol table '.dynsym' contains 2 entries:\n");
  std::printf("   Num:    Value          Size Type    Bind   Vis      Ndx Name\n");
  std::printf("     1: 0000000000001100    10 FUNC    GLOBAL DEFAULT   11 probe_ran\n");
  return 0;
}
