// readelf's listing of one file read beside the caller: readelf starts at
// once, its output is read and parsed on a thread of the reader's own as it
// comes, and the functions it lists become plain rows, handed over whole
// once the listing has ended. No toolkit here.
#pragma once

#include "app/list/function_row.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ListingReader {
 public:
  // How a listing ended. Only a listed one has rows.
  enum class End {
    Listed,       // readelf ended on its own, whatever it could list
    NoReadelf,    // readelf could not be started
    CutShort,     // a signal ended readelf before its listing did
    OutOfMemory,  // the rows did not fit into memory
  };

  struct Progress {
    std::size_t rows = 0;      // rows made so far
    std::size_t expected = 0;  // rows the whole listing is expected to give, at least `rows`
    bool ended = false;
  };

  // Starts listing `path`. `bytesOnDisk`, what the file takes on disk,
  // bounds what readelf's announcements are believed: no symbol table
  // holds more than one entry per 16 of those bytes.
  ListingReader(std::string path, std::uint64_t bytesOnDisk);
  // A listing still going on is abandoned: its reading stops at the next
  // piece of output, which stops readelf on a closed pipe, and the
  // destructor waits only for that, and for the listings started before
  // it, which are read first.
  ~ListingReader();
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  const std::string& path() const { return path_; }

  // Waits until the expectation differs from `known`'s by enough to act on
  // (a 256th), or the listing has ended, and returns the progress then.
  Progress next(const Progress& known);

  // Whether the listing has ended, without waiting.
  bool hasEnded() const;
  // Waits for the listing's end and tells how it went.
  End end();
  // Once ended: the rows in listing order, each unticked, without
  // parameters and returning Long, its name cut at a NUL as the list keeps
  // texts; empty unless the listing ended Listed. Hands them over once.
  std::vector<FunctionRow> takeRows();

  // What the reader and its thread share.
  struct Shared;

 private:
  std::string path_;
  std::shared_ptr<Shared> shared_;
};
