/*
 * Exercises the per-load session table behind EMLGlobalStart and EMLGlobalStop. Handles run from 1
 * to 15 and are not handed out again within a load, even after a stop, until LibraryEntry reloads
 * the library. Other tests cover stopped and unknown handles, how a receive directory is trimmed
 * and copied, connection types and their count, and the one-time initialisation that runs until a
 * start succeeds. Those steps are swapped in with SetOneTimeInitSteps and counted in the shared
 * g_steps, which each test using them resets first.
 */
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "ulmex/core/session_table.h"
#include "ulmex/ulmex.h"

namespace {

using SessionTable = FreshLibrary;

TEST_F(SessionTable, FifteenStartsPerLoadEvenWhenStopped) {
  for (uint16_t expected = 1; expected <= 15; ++expected) {
    const uint16_t session = EMLGlobalStart(100 + expected, nullptr, 1, nullptr);
    ASSERT_EQ(session, expected);
    EXPECT_EQ(EMLGlobalStop(session), 0);
  }
  // The 16th start returns 0 even with a receive directory. The used count stays 15 because
  // stopped slots are not freed.
  EXPECT_EQ(EMLGlobalStart(7, nullptr, 1, "C:\\MAIL"), 0);
  EXPECT_EQ(SessionSlotsUsed(), 15);
  // A new load of the library starts with 15 free slots.
  LibraryEntry(LibraryInstance(), "");
  EXPECT_EQ(EMLGlobalStart(7, nullptr, 1, nullptr), 1);
}

TEST_F(SessionTable, StopTwiceAndUnknownHandles) {
  const uint16_t session = EMLGlobalStart(42, nullptr, 4, nullptr);
  ASSERT_EQ(session, 1);
  EXPECT_EQ(SessionWindow(session), 42u);
  EXPECT_EQ(SessionUserType(session), 4);
  EXPECT_EQ(EMLGlobalStop(session), 0);
  // A second stop of the same handle fails with 1, and the stopped slot then reports no existence
  // and window 0.
  EXPECT_EQ(EMLGlobalStop(session), 1);
  EXPECT_EQ(SessionExists(session), 0);
  EXPECT_EQ(SessionWindow(session), 0u);
  EXPECT_EQ(EMLGlobalStop(0), 1);
  EXPECT_EQ(EMLGlobalStop(2), 1);  // never given out
  // A stopped slot's handle field is -1; the 16-bit handle 0xFFFF must not find it.
  EXPECT_EQ(EMLGlobalStop(0xFFFF), 1);
  EXPECT_EQ(SessionExists(0xFFFF), 0);
}

TEST_F(SessionTable, ReceiveDirectoryLosesOneTrailingSeparator) {
  struct Case { const char* given; const char* kept; };
  // Only one trailing backslash or slash goes: "X:\\\\\\" (three separators) keeps two. A bare
  // "A:\\" is kept as given, and an empty string stays empty, not null.
  const Case cases[] = {
      {"C:\\MAIL\\", "C:\\MAIL"}, {"D:\\IN/", "D:\\IN"}, {"A:\\", "A:\\"}, {"", ""},
      {"C:\\MAIL", "C:\\MAIL"}, {"X:\\\\\\", "X:\\\\"},
  };
  for (const Case& c : cases) {
    const uint16_t session = EMLGlobalStart(1, nullptr, 1, c.given);
    ASSERT_NE(session, 0);
    ASSERT_NE(SessionReceiveDirectory(session), nullptr) << c.given;
    EXPECT_EQ(std::string(SessionReceiveDirectory(session)), c.kept);
    EMLGlobalStop(session);
    // After the stop, the handle no longer has a directory.
    EXPECT_EQ(SessionReceiveDirectory(session), nullptr);
  }
  const uint16_t none = EMLGlobalStart(1, nullptr, 1, nullptr);
  EXPECT_EQ(SessionReceiveDirectory(none), nullptr);
}

TEST_F(SessionTable, ReceiveDirectoryIsTheSessionsOwnCopy) {
  char dir[] = "C:\\IN\\";
  const uint16_t session = EMLGlobalStart(1, nullptr, 1, dir);
  dir[0] = 'Z';
  EXPECT_EQ(std::string(SessionReceiveDirectory(session)), "C:\\IN");
}

TEST_F(SessionTable, ConnectionTypesAndCounting) {
  const uint16_t a = EMLGlobalStart(1, nullptr, 1, nullptr);
  const uint16_t b = EMLGlobalStart(2, nullptr, 1, nullptr);
  // An unknown handle such as 9 reads as type 0. The setter answers 1 on success and 0 for an
  // unknown handle.
  EXPECT_EQ(EMLGETTASKCONNECTIONTYPE(a), 0);
  EXPECT_EQ(EMLGETTASKCONNECTIONTYPE(9), 0);
  EXPECT_EQ(SetSessionConnectionType(a, 1), 1);
  EXPECT_EQ(SetSessionConnectionType(9, 1), 0);
  EXPECT_EQ(EMLGETTASKCONNECTIONTYPE(a), 1);
  EXPECT_EQ(CountConnectedSessions(), 1);
  SetSessionConnectionType(b, 1);
  // A session stopped without logging off still counts.
  EMLGlobalStop(b);
  EXPECT_EQ(CountConnectedSessions(), 2);
  // b still counts in CountConnectedSessions, yet its own type reads 0 once it is stopped.
  EXPECT_EQ(EMLGETTASKCONNECTIONTYPE(b), 0);
}

TEST_F(SessionTable, ConnectionTypeOfTheLibrary) {
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_OFFLINE);
  SetPostOfficeConnectionFlag(1);
  EXPECT_EQ(EMLGetConnectionType(), PO_TYPE_LAN);
}

// Records how often each initialisation step ran; read_mail_settings fails while
// `failures_left` is above 0.
struct StepLog {
  int locate = 0, debug_window = 0, settings = 0, arc = 0, dictionary = 0;
  int failures_left = 0;
  std::string last_ini;
};
StepLog g_steps;

const OneTimeInitSteps kCountingSteps = {
    [](const char* ini) -> int16_t {
      ++g_steps.locate;
      g_steps.last_ini = ini != nullptr ? ini : "(null)";
      return 1;
    },
    [](platform::HWND) { ++g_steps.debug_window; },
    []() -> int16_t {
      ++g_steps.settings;
      // The post-decrement matters here. With failures_left 1, the first call sees 1 and fails;
      // the second sees 0 and succeeds.
      return g_steps.failures_left-- > 0 ? 0 : 1;
    },
    []() { ++g_steps.arc; },
    []() { ++g_steps.dictionary; },
};

TEST_F(SessionTable, FailedInitialisationKeepsItsSlotAndRunsAgain) {
  g_steps = StepLog{};
  g_steps.failures_left = 1;
  SetOneTimeInitSteps(&kCountingSteps);

  // The settings step fails, so the start returns 0 after locate and the debug window ran once,
  // and the later steps did not run.
  EXPECT_EQ(EMLGlobalStart(5, "C:\\FIRST.INI", 1, "C:\\IN\\"), 0);
  EXPECT_EQ(g_steps.locate, 1);
  EXPECT_EQ(g_steps.debug_window, 1);
  EXPECT_EQ(g_steps.arc, 0);
  EXPECT_EQ(LibraryInitialised(), 0);
  // The failed start's slot stays taken and alive.
  EXPECT_EQ(SessionExists(1), 1);
  EXPECT_EQ(SessionWindow(1), 5u);

  // Every step runs again with the new ini path, so settings has now run twice and arc once. The
  // handle is 2 because slot 1 is still taken.
  EXPECT_EQ(EMLGlobalStart(6, "C:\\SECOND.INI", 1, nullptr), 2);
  EXPECT_EQ(g_steps.locate, 2);
  EXPECT_EQ(g_steps.last_ini, "C:\\SECOND.INI");
  EXPECT_EQ(g_steps.settings, 2);
  EXPECT_EQ(g_steps.arc, 1);
  EXPECT_EQ(g_steps.dictionary, 1);
  EXPECT_EQ(LibraryInitialised(), 1);

  // Once initialised, starts run nothing again.
  EXPECT_EQ(EMLGlobalStart(7, "C:\\THIRD.INI", 1, nullptr), 3);
  EXPECT_EQ(g_steps.locate, 2);
}

TEST_F(SessionTable, FailedLocateStopsBeforeTheDebugWindow) {
  g_steps = StepLog{};
  static const OneTimeInitSteps kNoIni = {
      [](const char*) -> int16_t { return 0; }, kCountingSteps.open_debug_window, kCountingSteps.read_mail_settings,
      kCountingSteps.read_arc_param, kCountingSteps.start_dictionary};
  SetOneTimeInitSteps(&kNoIni);
  // With locate returning 0, the start gives 0 and neither later step runs.
  EXPECT_EQ(EMLGlobalStart(5, nullptr, 1, nullptr), 0);
  EXPECT_EQ(g_steps.debug_window, 0);
  EXPECT_EQ(g_steps.settings, 0);
}

}  // namespace
