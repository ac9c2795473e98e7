// The names a listing is expected to give while it goes on, and the bound
// that what the file takes on disk sets on them.
#include "import/name_forecast.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// What is expected of a listing while it goes on, as the import lays the
// list out for it: never less than what is there, never more than the
// believable announcements allow.
TEST(NameForecast, FollowsTheShareOfNamesInTheTable) {
  constexpr std::size_t kMany = 1000000;
  struct Step {
    std::optional<std::size_t> title;  // a table's title announcing this many
    std::size_t listed;                // entries of the table shown so far
    std::size_t names;                 // names given so far, in all
    std::size_t expected;
  };
  struct Case {
    const char* what;
    std::size_t mostEntries;
    std::vector<Step> steps;
    std::size_t fileEntries = 0;  // what the section headers told of all tables
  };
  const Case cases[] = {
      {"nothing announced", kMany, {{std::nullopt, 5000, 4000, 4000}}},
      {"every entry a name", kMany, {{kMany, 0, 0, 0}, {std::nullopt, 2000, 2000, kMany}}},
      {"too few entries shown to tell", kMany,
       {{kMany, 0, 0, 0}, {std::nullopt, 1023, 1023, 1023}}},
      {"one entry in fifty a name", kMany,
       {{500000, 0, 0, 0}, {std::nullopt, 5000, 100, 10000}, {std::nullopt, 250000, 5000, 10000}}},
      {"a second table after the first", kMany,
       {{100000, 0, 0, 0},
        {std::nullopt, 50000, 50000, 100000},
        {200000, 0, 100000, 300000},
        {std::nullopt, 100000, 150000, 200000}}},
      {"announcements beyond belief", 3000,
       {{2000, 0, 0, 0}, {std::nullopt, 1500, 1500, 2000}, {5000, 0, 2000, 3000},
        {std::nullopt, 1100, 3000, 3000}}},
      {"a table longer than it announced", kMany,
       {{2000, 0, 0, 0}, {std::nullopt, 2500, 2500, 2500}}},
      {"a second table the section headers told of", kMany,
       {{100000, 0, 0, 0},
        {std::nullopt, 50000, 50000, 200000},
        {100000, 0, 100000, 200000},
        {std::nullopt, 50000, 150000, 200000}},
       200000},
      {"a first table too short to go by", kMany,
       {{10, 0, 0, 0},
        {std::nullopt, 10, 5, 5},
        {100000, 0, 5, 5},
        {std::nullopt, 2000, 1005, 50005}}},
      {"tables told of beyond belief", 150000,
       {{100000, 0, 0, 0}, {std::nullopt, 50000, 50000, 150000}}, 900000},
      {"section headers that tell less than the titles", kMany,
       {{100000, 0, 0, 0}, {std::nullopt, 50000, 25000, 50000}}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameForecast forecast(c.mostEntries);
    forecast.fileTables(c.fileEntries);
    for (const Step& step : c.steps) {
      if (step.title) forecast.table(*step.title, step.names);
      forecast.listed(step.listed);
      EXPECT_EQ(forecast.expected(step.names), step.expected)
          << "after " << step.listed << " entries and " << step.names << " names";
    }
  }
}

// What a file takes on disk bounds the entries believed: its blocks, but
// never more than its size (the last block is seldom full), and for a
// sparse file fewer than its size (a hole holds no table).
TEST(NameForecast, WhatTheFileTakesOnDiskBoundsTheEntries) {
  struct Case {
    const char* what;
    blkcnt_t blocks;  // of 512 bytes
    off_t size;
    std::uint64_t bytesOnDisk;
    std::size_t mostEntries;
  };
  const Case cases[] = {
      {"empty", 0, 0, 0, 0},
      {"its last block partly used", 8, 4000, 4000, 250},
      {"sparse", 8, 1 << 20, 4096, 256},
      {"less than one entry", 1, 15, 15, 0},
      {"one entry", 1, 16, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat status {};
    status.st_blocks = c.blocks;
    status.st_size = c.size;
    std::uint64_t bytes = NameForecast::bytesOnDisk(status);
    EXPECT_EQ(bytes, c.bytesOnDisk);
    EXPECT_EQ(NameForecast::mostEntries(bytes), c.mostEntries);
  }
}

}  // namespace
