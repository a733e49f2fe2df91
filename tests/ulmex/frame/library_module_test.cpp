#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "library_fixture.h"
#include "platform/module.h"
#include "ulmex/ulmex.h"

extern "C" int c_client_messages_ok(void);
extern "C" int c_client_start_stop(platform::HWND window);

namespace {

using LibraryModule = FreshLibrary;

// An ordinal in place of a name, as the platform's GetProcAddress takes it.
platform::LPCSTR Ordinal(int ordinal) { return reinterpret_cast<platform::LPCSTR>(static_cast<uintptr_t>(ordinal)); }

template <typename F>
platform::FARPROC Address(F* function) {
  return reinterpret_cast<platform::FARPROC>(reinterpret_cast<void (*)()>(function));
}

TEST_F(LibraryModule, ExportsByNameWithoutCaseAndByOrdinal) {
  // The library is linked into this test program (its objects, not the shared library): its
  // module is the one named ULMEX, bound by name and ordinal as a loaded one is.
  const platform::HINSTANCE library = platform::GetModuleHandle("ULMEX");
  ASSERT_GE(library, 32u);
  struct Row { const char* name; int ordinal; platform::FARPROC address; };
  const Row rows[] = {
      {"EMLGlobalStart", 34, Address(EMLGlobalStart)},
      {"emlglobalstop", 35, Address(EMLGlobalStop)},
      {"EMLGetConnectionType", 20, Address(EMLGetConnectionType)},
      {"EMLGETTASKCONNECTIONTYPE", 21, Address(EMLGETTASKCONNECTIONTYPE)},
      {"@ADDDEBSTR$QNC", 28, Address(ADDDEBSTR)},
      {"@DEBUGWNDPROC$QUIUIUIL", 29, Address(DEBUGWNDPROC)},
      {"@addoemdebstr$qnc", 30, Address(ADDOEMDEBSTR)},
      {"@ADDDEBFSTR$QNCE", 31, Address(ADDDEBFSTR)},
      {"@ADDOEMDEBFSTR$QNCE", 32, Address(ADDOEMDEBFSTR)},
      {"@LANOPENERROR$QNXCT1III", 33, Address(LANOPENERROR)},
      {"@DLGGETCONFIRMPROC$QUIUSUSL", 17, Address(DLGGETCONFIRMPROC)},
      {"@DLGMESSAGEBOXPROC$QUIUSUSL", 36, Address(DLGMESSAGEBOXPROC)},
      {"@DLGINPUTSTRINGWNDPROC$QUIUSUSL", 37, Address(DLGINPUTSTRINGWNDPROC)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::GetProcAddress(library, row.name), row.address) << row.name;
    EXPECT_EQ(platform::GetProcAddress(library, Ordinal(row.ordinal)), row.address) << row.ordinal;
  }
  EXPECT_NE(platform::GetProcAddress(library, "WEP"), nullptr);
  EXPECT_EQ(platform::GetProcAddress(library, Ordinal(1)), platform::GetProcAddress(library, "wep"));
  EXPECT_EQ(platform::GetProcAddress(library, "EMLNoSuchFunction"), nullptr);
}

TEST_F(LibraryModule, CClientBindsByName) {
  EXPECT_TRUE(c_client_messages_ok());
  EXPECT_EQ(c_client_start_stop(77), 1);
}

// The 16th start of a load fails; after the last FreeLibrary and a new load, starts succeed.
TEST_F(LibraryModule, ReloadGivesFifteenNewSlots) {
  const std::string client =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ulmex_load_client").string();
  FILE* out = popen(client.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = "";
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  const int status = pclose(out);
  ASSERT_TRUE(read);
  EXPECT_STREQ(line, "status 0 last 15 refused 0 after-reload 1\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
