#include "import/name_forecast.hpp"

namespace {

// The fewest bytes a symbol table entry takes in a file (ELF32's).
constexpr std::uint64_t kSmallestEntry = 16;

}  // namespace

std::uint64_t NameForecast::bytesOnDisk(const struct stat& status) {
  return std::min(static_cast<std::uint64_t>(status.st_blocks) * 512,
                  static_cast<std::uint64_t>(status.st_size));
}

std::size_t NameForecast::mostEntries(std::uint64_t bytesOnDisk) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(bytesOnDisk / kSmallestEntry, SIZE_MAX));
}

void NameForecast::table(std::size_t entries, std::size_t names) {
  // The table before has ended: all it announced has been shown, though the
  // last entries shown were told before the names they gave were counted.
  if (listed_ >= kSample && names >= namesBefore_) {
    shareNames_ = names - namesBefore_;
    shareEntries_ = std::max(listed_, announced_);
  }
  announced_ = std::min(entries, believable_);
  believable_ -= announced_;
  titled_ += announced_;
  namesBefore_ = names;
  listed_ = 0;
}

std::size_t NameForecast::expected(std::size_t names) const {
  if (names < namesBefore_) return names;
  std::size_t shareNames = names - namesBefore_;
  std::size_t shareEntries = listed_;
  if (listed_ < kSample) {
    if (shareEntries_ == 0) return names;
    shareNames = shareNames_;
    shareEntries = shareEntries_;
  }
  // The entries still to come, of this table and of the tables after it,
  // give names as often as those of the share.
  std::size_t toCome = listed_ < announced_ ? announced_ - listed_ : 0;
  toCome += std::min(fileEntries_ - std::min(fileEntries_, titled_), believable_);
  auto more = static_cast<unsigned __int128>(shareNames) * toCome / shareEntries;
  return names + static_cast<std::size_t>(more);
}
