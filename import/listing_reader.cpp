#include "import/listing_reader.hpp"

#include "import/readelf_lister.hpp"

#include <functional>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Every imported row starts with no parameters and this return type.
constexpr std::string_view kNewRowReturnType = "Long";

// The fewest bytes a symbol table entry takes in a file (ELF32's).
constexpr std::uint64_t kSmallestEntry = 16;

// The one thread that reads listings, for the life of the process. Each
// listing's rows are made by the same thread, and so in the same allocator
// arena, where the rows of the listing before were freed: a new thread per
// listing would often get an arena of its own and keep the last one's
// memory. Listings run one at a time, as imports do.
class ReadingThread {
 public:
  // The thread, started on first use; nullptr when none can be started.
  static ReadingThread* get() {
    static ReadingThread* const instance = [] {
      static ReadingThread thread;
      return thread.thread_.joinable() ? &thread : nullptr;
    }();
    return instance;
  }

  // Runs `job` on the thread; the job before it has ended.
  void run(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      job_ = std::move(job);
    }
    wake_.notify_one();
  }

 private:
  ReadingThread() {
    try {
      thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    } catch (const std::system_error&) {
    }
  }

  void serve(std::stop_token stop) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait(lock, stop, [this] { return static_cast<bool>(job_); })) return;
        job = std::exchange(job_, nullptr);
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::function<void()> job_;  // guarded by mutex_
  std::jthread thread_;        // last: it stops and is joined before the rest goes
};

// The cells of a row hold no NUL: the toolkit would end them there.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The listing itself, on the reading thread.
void read(const std::string& path, std::uint64_t bytesOnDisk, ListingReader::Shared& shared) {
  using End = ListingReader::End;
  std::vector<FunctionRow>& rows = shared.rows;
  std::size_t told = 0;  // the expectation last told
  End end = End::Listed;
  try {
    auto outcome = ReadelfLister::listFunctions(
        path,
        [&rows](std::string_view name) {
          rows.push_back({false, std::string(beforeNul(name)), {}, std::string(kNewRowReturnType)});
        },
        [&](std::size_t expected) {
          if (expected - std::min(expected, told) <= told / 256 &&
              told - std::min(told, expected) <= told / 256)
            return;
          told = expected;
          std::lock_guard lock(shared.mutex);
          shared.progress.rows = rows.size();
          shared.progress.expected = expected;
          shared.changed.notify_all();
        },
        static_cast<std::size_t>(std::min<std::uint64_t>(bytesOnDisk / kSmallestEntry, SIZE_MAX)));
    end = !outcome.started ? End::NoReadelf : !outcome.complete ? End::CutShort : End::Listed;
  } catch (const std::bad_alloc&) {
    // Leaving listFunctions closed readelf's output: the child ends on the
    // broken pipe and is reaped like any other.
    end = End::OutOfMemory;
  }
  if (end != End::Listed) std::vector<FunctionRow>().swap(rows);
  std::lock_guard lock(shared.mutex);
  shared.end = end;
  shared.progress.rows = rows.size();
  shared.progress.expected = rows.size();
  shared.progress.ended = true;
  shared.changed.notify_all();
}

}  // namespace

ListingReader::ListingReader(std::string path, std::uint64_t bytesOnDisk)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
  auto job = [path = path_, bytesOnDisk, shared = shared_] { read(path, bytesOnDisk, *shared); };
  if (ReadingThread* thread = ReadingThread::get())
    thread->run(std::move(job));
  else
    job();  // no thread to be had: the listing is read here and now
}

ListingReader::~ListingReader() { end(); }

ListingReader::Progress ListingReader::next(const Progress& known) {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] {
    return shared_->progress.ended || shared_->progress.expected != known.expected;
  });
  return shared_->progress;
}

ListingReader::End ListingReader::end() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->progress.ended; });
  return shared_->end;
}

std::vector<FunctionRow> ListingReader::takeRows() {
  end();
  return std::move(shared_->rows);
}
