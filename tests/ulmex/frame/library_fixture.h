// A fresh load of the library for each test: the module layer restarts a library that stayed
// mapped through its entry procedure, and so does this fixture. The machine root is a
// temporary directory, so WIN.INI and the ini files are the test's own.
#ifndef TESTS_ULMEX_FRAME_LIBRARY_FIXTURE_H
#define TESTS_ULMEX_FRAME_LIBRARY_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dos_paths.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/one_time_init.h"

class FreshLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ulmex-frame-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("ULMEX_ROOT", root_.c_str(), 1);
    platform::reset_drive_map();
    LibraryEntry(LibraryInstance(), "");
  }
  void TearDown() override {
    SetOneTimeInitSteps(nullptr);
    LibraryEntry(LibraryInstance(), "");
    std::filesystem::remove_all(root_);
  }

  std::string root_;
};

#endif
