#include "import/listing_reader.hpp"

#include "import/elf_tables.hpp"
#include "import/name_forecast.hpp"
#include "import/readelf_lister.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

struct ListingReader::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  Progress progress;  // guarded by mutex
  // Written by the reading thread until progress.ended, then the caller's.
  End end = End::Listed;
  std::vector<FunctionRow> rows;
  // Set when the owner goes before the listing has ended: nobody wants the
  // rows, and readelf is stopped by closing its output.
  std::atomic<bool> abandoned = false;
};

namespace {


// The reading thread gives way to readelf, whose output it waits for: the
// reading keeps up anyway, as readelf's output waits in the pipe.
constexpr int kReadingNice = 10;

// The one thread that reads listings, for the life of the process. Each
// listing's rows are made by the same thread, and so in the same allocator
// arena, where the rows of the listing before were freed: a new thread per
// listing would often get an arena of its own and keep the last one's
// memory. Listings are read one at a time, in the order they were started:
// a listing started while another is still waiting or being read waits
// behind it, so that every reader's listing ends, whichever of them is
// dropped first.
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

  // Runs `job` on the thread once the jobs handed over before it have run.
  void run(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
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
    // Only this thread's priority; readelf is started on the caller's.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kReadingNice);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  std::jthread thread_;  // last: it stops and is joined before the rest goes
};

// Thrown out of the listing's sinks to stop reading an abandoned listing.
struct Abandoned {};

// The cells of a row hold no NUL: the toolkit would end them there.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Room for the rows expected, so that they are not moved as they come; it
// takes memory only where rows are written. Only a help: without it the
// rows grow as they come.
void makeRoom(std::vector<FunctionRow>& rows, std::size_t expected) {
  if (expected <= rows.capacity()) return;
  try {
    rows.reserve(expected + expected / 64);
  } catch (const std::exception&) {
  }
}

// The listing of readelf, started as `child`, on the reading thread.
ListingReader::End read(ChildProcess::Started child, const std::string& path,
                        std::uint64_t bytesOnDisk, ListingReader::Shared& shared) {
  // While readelf starts: how many entries the file's tables hold in all,
  // so that the forecast counts a second table before its title comes.
  const std::uint64_t fileEntries = ElfTables::symbolEntries(path);
  std::vector<FunctionRow>& rows = shared.rows;
  std::size_t told = 0;  // the expectation last told
  try {
    auto outcome = ReadelfLister::listFunctions(
        std::move(child),
        [&rows, &shared](std::string_view name) {
          if (shared.abandoned.load(std::memory_order_relaxed)) throw Abandoned{};
          rows.push_back(
              {false, std::string(beforeNul(name)), {}, std::string(kImportedReturnType)});
        },
        [&](std::size_t expected) {
          if (shared.abandoned.load(std::memory_order_relaxed)) throw Abandoned{};
          if (expected - std::min(expected, told) <= told / 256 &&
              told - std::min(told, expected) <= told / 256)
            return;
          told = expected;
          makeRoom(rows, expected);
          std::lock_guard lock(shared.mutex);
          shared.progress.rows = rows.size();
          shared.progress.expected = expected;
          shared.changed.notify_all();
        },
        NameForecast::mostEntries(bytesOnDisk),
        static_cast<std::size_t>(std::min<std::uint64_t>(fileEntries, SIZE_MAX)));
    return outcome.complete ? ListingReader::End::Listed : ListingReader::End::CutShort;
  } catch (const std::bad_alloc&) {
    // Leaving listFunctions closed readelf's output: the child ends on the
    // broken pipe and is reaped like any other.
    return ListingReader::End::OutOfMemory;
  } catch (const Abandoned&) {
    return ListingReader::End::CutShort;  // the same way out, and nobody asks
  }
}

// Hands the listing's end over to the caller.
void finish(ListingReader::End end, ListingReader::Shared& shared) {
  std::vector<FunctionRow>& rows = shared.rows;
  if (end != ListingReader::End::Listed) std::vector<FunctionRow>().swap(rows);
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
  // readelf starts here and now, on the caller's thread (and at its
  // priority); it is read on the reading thread.
  auto child = ReadelfLister::start(path_);
  if (!child) {
    finish(End::NoReadelf, *shared_);
    return;
  }
  auto started = std::make_shared<ChildProcess::Started>(std::move(*child));
  auto job = [started, path = path_, bytesOnDisk, shared = shared_] {
    finish(read(std::move(*started), path, bytesOnDisk, *shared), *shared);
  };
  if (ReadingThread* thread = ReadingThread::get())
    thread->run(std::move(job));
  else
    job();  // no thread to be had: the listing is read here and now
}

ListingReader::~ListingReader() {
  shared_->abandoned = true;
  end();
}

ListingReader::Progress ListingReader::next(const Progress& known) {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] {
    return shared_->progress.ended || shared_->progress.expected != known.expected;
  });
  return shared_->progress;
}

bool ListingReader::hasEnded() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->progress.ended;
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
