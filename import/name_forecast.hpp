// How many names a readelf listing gives in all, foreseen while readelf
// still writes it, so that the list is laid out for its rows ahead: the
// forecast from what the listing has shown so far, and the bound that what a
// file takes on disk sets on it. No toolkit here.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// How many names a listing gives in all, foreseen from what it has shown so
// far: the sizes its tables announce, how far the table being listed has
// got, and how many of that table's entries so far gave a name. A table
// that has shown fewer than kSample entries goes by the share of the last
// table that showed as many, and foresees nothing beyond the names so far
// when there is none: the forecast does not fall back at each new table's
// title only to climb again. Announcements are believed up to `mostEntries`
// in all.
class NameForecast {
 public:
  static constexpr std::size_t kSample = 1024;

  // What the file of `status` takes on disk, which bounds what its tables
  // can hold: a hole in a sparse file reads as zeros and holds no table.
  static std::uint64_t bytesOnDisk(const struct stat& status);
  // The most symbol table entries that `bytesOnDisk` bytes can hold: one
  // per 16 bytes, an ELF32 entry, the smallest there is. What the forecast
  // of the file's listing believes of its announcements (`mostEntries`).
  static std::size_t mostEntries(std::uint64_t bytesOnDisk);

  explicit NameForecast(std::size_t mostEntries) : believable_(mostEntries) {}

  // The file's symbol tables hold `entries` entries in all, as its section
  // headers say: told before the listing, so that the tables still to come
  // count as well (they give names as often as the one being listed).
  void fileTables(std::size_t entries) { fileEntries_ = std::min(entries, believable_); }
  // A table's title announced `entries` once `names` names had been given.
  void table(std::size_t entries, std::size_t names);
  // The table being listed has shown `entries` entries so far.
  void listed(std::size_t entries) { listed_ = entries; }
  // The names expected in all, `names` of them given so far: never fewer.
  std::size_t expected(std::size_t names) const;

 private:
  std::size_t believable_;       // announced entries still believed
  std::size_t announced_ = 0;    // the table being listed, as believed
  std::size_t namesBefore_ = 0;  // names given before its title
  std::size_t listed_ = 0;       // its entries shown so far
  std::size_t fileEntries_ = 0;  // all tables' entries, from the section headers
  std::size_t titled_ = 0;       // entries announced by the titles so far, as believed
  // The names and entries of the last whole table that showed kSample
  // entries or more; no entries when none has.
  std::size_t shareNames_ = 0;
  std::size_t shareEntries_ = 0;
};
