#include "app/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace CommandLine {

namespace {

// The file a person named, absolute: the working folder in front of a
// relative name, nothing else changed (links and ".." stay as given, as
// the chooser keeps them).
std::string absolute(const std::string& name, const std::string& folder) {
  if (name.front() == '/' || folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

Start fileToOpen(const std::vector<std::string>& arguments, const std::string& folder) {
  if (arguments.empty()) return {};
  if (arguments.size() > 1)
    return {std::nullopt, "Tolvane opens one file at a time (a library or an include it wrote); " +
                              std::to_string(arguments.size()) + " were given, and none was opened."};
  const std::string& name = arguments.front();
  if (name.empty()) return {std::nullopt, "An empty file name was given; nothing was opened."};
  const std::string file = absolute(name, folder);
  struct stat status;
  const char* why = nullptr;
  if (::stat(file.c_str(), &status) != 0)
    why = std::strerror(errno);
  else if (S_ISDIR(status.st_mode))
    why = "it is a folder";
  else if (::access(file.c_str(), R_OK) != 0)
    why = std::strerror(errno);
  if (why) return {std::nullopt, "Cannot open " + name + ": " + why + "."};
  return {file, {}};
}

}  // namespace CommandLine
