#include "export/header_file.hpp"

#include <cstdio>

bool writeHeaderFile(const std::string& fileName, const std::string& bytes) {
  std::FILE* file = std::fopen(fileName.c_str(), "w+");
  if (!file) return false;
  // A short write, a failed flush (the last buffered bytes meet a full disk
  // or the file-size limit) and a failed close all mean the header is not
  // on disk whole; each is checked, and the file is closed in every case.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fflush(file) == 0 && written;
  written = !std::ferror(file) && written;
  bool closed = std::fclose(file) == 0;
  return written && closed;
}
