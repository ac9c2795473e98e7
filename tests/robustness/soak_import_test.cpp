// A thousand imports of a real library in one process, as a long session
// gives them: no defunct child, no descriptor more than before, and the
// resident memory back near its level after the first import.
#include "app/event_wait.hpp"
#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "import/symbol_importer.hpp"

#include "support/child_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

constexpr int kImports = 1000;

long residentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Waits, without a pass of the main loop, until no child is left.
bool noChildrenSoon() {
  gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < deadline) {
    if (childstate::children().empty()) return true;
    g_usleep(2000);
  }
  return false;
}

// One import as the browse button runs it, then what a pass of the loop
// would draw and handle before the next one.
int importOnce() {
  MainWindow::setPathField(TOLVANE_SOAK_LIBRARY);
  SymbolImporter::importFromPathField();
  EventWait::processPending();
  return MainWindow::functionList().count();
}

TEST(SoakImport, AThousandImportsLeaveNothingBehind) {
  ASSERT_TRUE(MainWindow::create());
  gtk_widget_show(MainWindow::window());

  const int rows = importOnce();
  ASSERT_GT(rows, 100) << TOLVANE_SOAK_LIBRARY;
  ASSERT_TRUE(noChildrenSoon());
  const auto descriptors = childstate::openDescriptorLinks();
  const long resident = residentKiB();

  for (int i = 1; i < kImports; ++i) {
    ASSERT_EQ(importOnce(), rows) << "import " << i + 1;
    // A defunct child never stays for long: each is reaped while the
    // imports go on.
    if (i % 100 == 0) {
      int defunct = 0;
      for (const auto& child : childstate::children()) defunct += child.state == 'Z';
      EXPECT_LE(defunct, 1) << "after import " << i + 1;
    }
  }

  EXPECT_TRUE(noChildrenSoon());
  EXPECT_EQ(childstate::openDescriptorLinksOnceBackTo(descriptors), descriptors);
  const long after = residentKiB();
  EXPECT_LE(after, resident + resident / 10)
      << "resident memory " << resident << " KiB after the first import, " << after
      << " KiB after " << kImports;
  MainWindow::destroy();
}

}  // namespace
