// A fixture for tests of the import in the real main window: a fresh window
// and temporary folder per test, PATH restored afterwards, and every "Error"
// box answered with its text kept, so that a box nobody expected fails the
// test instead of hanging it. Users define TOLVANE_FAKE_READELF_DIR.
#pragma once

#include "app/list/function_list.hpp"
#include "app/main_window.hpp"
#include "import/symbol_importer.hpp"

#include "support/gui_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ImportWindowTest : public testing::Test {
 protected:
  // `folderName` names the temporary folder (a random suffix follows).
  explicit ImportWindowTest(std::string folderName) : folderName_(std::move(folderName)) {}

  void SetUp() override {
    ASSERT_TRUE(MainWindow::create());
    gtk_widget_show(MainWindow::window());
    std::string pattern = "/tmp/" + folderName_ + ".XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    path_ = std::getenv("PATH");
    errorBoxes_.emplace("Error");
  }
  void TearDown() override {
    errorBoxes_.reset();
    setenv("PATH", path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
    MainWindow::destroy();
  }

  // Chooses `path` as the browse button does and imports it; returns the
  // texts of the boxes it showed.
  std::vector<std::string> import(const std::string& path) {
    errorBoxes_->take();
    MainWindow::setPathField(path);
    SymbolImporter::importFromPathField();
    return errorBoxes_->take();
  }

  std::vector<FunctionRow> rows() const { return MainWindow::functionList().rows(); }

  // A fake readelf from TOLVANE_FAKE_READELF_DIR first on PATH.
  void useFakeReadelf(const std::string& name) {
    setenv("PATH", (std::string(TOLVANE_FAKE_READELF_DIR) + "/" + name + ":" + path_).c_str(), 1);
  }

  std::filesystem::path dir_;
  std::string path_;  // PATH as the test found it

 private:
  std::string folderName_;
  std::optional<gui::BoxAnswerer> errorBoxes_;
};
