// A fresh load of the library on the headless backend, with a machine root of its own (a
// configured fixture workstation, fixtures/post_office.h): the library's ini file is
// C:\QZWMAIL.INI and the debug log's file C:\DEBUG.LOG.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dos_paths.h"
#include "platform/module.h"
#include "platform/window.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/core/one_time_init.h"
#include "ulmex/diag/debug_log.h"
#include "ulmex/ulmex.h"

class DiagLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ULMEX_UI", "headless", 1);
    workstation_ = std::make_unique<fixtures::Workstation>(fixtures::IvanovOnlyUser());
    root_ = workstation_->machine_root().string();
    platform::automation::reset();
    LibraryEntry(LibraryInstance(), "");
  }
  void TearDown() override {
    SetOneTimeInitSteps(nullptr);
    WEP(WEP_FREE_DLL);
    LibraryEntry(LibraryInstance(), "");
    platform::automation::reset();
    std::filesystem::remove_all(root_);
  }

  std::string HostPath(const std::string& name_on_c) const { return root_ + "/c/" + name_on_c; }
  // The test's text, then the settings a start needs.
  void WriteIni(const std::string& text) const {
    std::ofstream(HostPath("QZWMAIL.INI"), std::ios::binary)
        << text << "\r\n[QZWMail]\r\nLocalMailDir=C:\\LOCALMAIL\r\nName=IVANOV\r\nHost=AAA\r\n"
        << "PName=SECRET\r\nIsCnfDir=F:\\POST\r\n";
  }
  std::string ReadFile(const std::string& name_on_c) const {
    std::ifstream in(HostPath(name_on_c), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool FileExists(const std::string& name_on_c) const { return std::filesystem::exists(HostPath(name_on_c)); }

  // Starts the first session, which opens the debug window when the ini file asks for it.
  // The address dictionary is left out: its start writes open-attempt lines of its own, and
  // these tests count the log's lines.
  void StartLibrary() {
    static OneTimeInitSteps without_dictionary = LibraryInitSteps();
    without_dictionary.start_dictionary = [] {};
    SetOneTimeInitSteps(&without_dictionary);
    const uint16_t session = EMLGlobalStart(0, "C:\\QZWMAIL.INI", 1, nullptr);
    SetOneTimeInitSteps(nullptr);
    ASSERT_EQ(session, 1);
  }

  static std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    const platform::HWND list = TheDebugLog().list;
    const auto count = platform::SendMessage(list, LB_GETCOUNT, 0, 0);
    for (platform::LRESULT i = 0; i < count; ++i) {
      std::string text(static_cast<size_t>(platform::SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
      platform::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<platform::LPARAM>(text.data()));
      text.pop_back();
      lines.push_back(text);
    }
    return lines;
  }

  std::unique_ptr<fixtures::Workstation> workstation_;
  std::string root_;
};
