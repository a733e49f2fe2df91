// A fresh load of the library for each test: the module layer restarts a library that stayed
// mapped through its entry procedure, and so does this fixture. The machine root is a
// configured workstation of its own (fixtures/post_office.h), so a start finds its settings.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/dos_paths.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/one_time_init.h"

class FreshLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    workstation_ = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    LibraryEntry(LibraryInstance(), "");
  }
  void TearDown() override {
    SetOneTimeInitSteps(nullptr);
    LibraryEntry(LibraryInstance(), "");
    workstation_.reset();
  }

  std::unique_ptr<fixtures::Workstation> workstation_;
};
