/*
 * Exercises the debug log window that a session start opens when DebugWindow=1 in [Debug]. It
 * covers where the window is placed and how its position is saved to DebWndPos, and how lines
 * reach its list box through the ADDDEB macros and LANOPENERROR. It also covers the menu commands:
 * 101 saves the list to DebLogFile, 102 clears it, 103 minimises, and 104 toggles a protocol that
 * appends lines to that file. Commands run through the menu as a user would, so a greyed item is a
 * refused command.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag_fixture.h"
#include "platform/menu.h"
#include "platform/profile.h"

namespace {

using namespace platform;  // the platform's macros name its types unqualified

using platform::cp1251;
using platform::HWND;
using Lines = std::vector<std::string>;

class DebugLogTest : public DiagLibrary {
 protected:
  void OpenWithLogFile() {
    WriteIni("[Debug]\r\nDebugWindow=1\r\nDebLogFile=C:\\DEBUG.LOG\r\n");
    StartLibrary();
    ASSERT_NE(TheDebugLog().window, 0u);
  }
  // Chooses the item in the window's menu as a user would; false when it is greyed.
  static bool Command(int id) { return platform::choose_menu_item(TheDebugLog().window, id); }
  static UINT MenuState(int id) {
    return platform::GetMenuState(platform::GetMenu(TheDebugLog().window), id, MF_BYCOMMAND);
  }
  std::string SavedPosition() const {
    char text[101];
    platform::GetPrivateProfileString("Debug", "DebWndPos", "", text, sizeof text, "C:\\QZWMAIL.INI");
    return text;
  }
};

TEST_F(DebugLogTest, NoWindowUnlessDebugWindowIsExactlyOne) {
  for (const char* ini : {"", "[Debug]\r\nDebugWindow=2\r\n", "[Debug]\r\nDebugWindow=0\r\n"}) {
    // LibraryEntry reloads the library on each pass, so the previous pass's session and window do
    // not carry over.
    LibraryEntry(LibraryInstance(), "");
    WriteIni(ini);
    StartLibrary();
    EXPECT_EQ(TheDebugLog().window, 0u) << ini;
    ADDDEBSTR("line");
    ADDDEBFSTR("%s", "line");
    LANOPENERROR("F:\\MAIL.BOX", "rb", 0x40, 0, 40);
    EXPECT_EQ(TheDebugLog().line_counter, 0u);
  }
}

TEST_F(DebugLogTest, OpensAtTheDefaultPlaceAndWritesItBack) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  const HWND window = TheDebugLog().window;
  ASSERT_NE(window, 0u);
  EXPECT_EQ(platform::window_class_name(window), "EMLDebugWindow");
  EXPECT_EQ(platform::window_text(window), "EMLDebugWindow");
  RECT r;
  platform::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 450);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 180);
  EXPECT_EQ(SavedPosition(), "450 300 320 180");
  // No log file: "Сохранить" and "Протокол" are greyed and cannot be chosen.
  EXPECT_FALSE(MenuState(104) & MF_CHECKED);
  // Without DebLogFile, commands 101 and 104 are greyed and the protocol check stays off, while
  // 102 still works.
  EXPECT_FALSE(Command(101));
  EXPECT_FALSE(Command(104));
  EXPECT_FALSE(MenuState(104) & MF_CHECKED);
  EXPECT_TRUE(Command(102));
  // The class takes Close off the system menu.
  EXPECT_FALSE(platform::choose_menu_item(window, SC_CLOSE, true));
  EXPECT_TRUE(platform::IsWindow(window));
}

TEST_F(DebugLogTest, PositionsAreSixteenBitUnsignedAndMinimisingKeepsThem) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\nDebWndPos=65532 10 300\r\n");
  StartLibrary();
  const HWND window = TheDebugLog().window;
  RECT r;
  platform::GetWindowRect(window, &r);
  // The stored numbers are the 16-bit unsigned form of the coordinates, so 65532 stands for 65532
  // - 65536 = -4.
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 180);  // the missing number is the default's
  EXPECT_EQ(SavedPosition(), "65532 10 300 180");
  platform::MoveWindow(window, 20, -2, 300, 180, TRUE);  // a move alone
  // A move is saved at once, and a top of -2 is stored as 65536 - 2 = 65534.
  EXPECT_EQ(SavedPosition(), "20 65534 300 180");
  platform::MoveWindow(window, 20, -2, 400, 250, TRUE);  // a resize alone
  EXPECT_EQ(SavedPosition(), "20 65534 400 250");
  // The list's side borders fall just outside the client area.
  RECT client, list;
  platform::GetClientRect(window, &client);
  platform::GetWindowRect(TheDebugLog().list, &list);
  platform::MapWindowPoints(0, window, reinterpret_cast<POINT*>(&list), 2);
  EXPECT_EQ(list.left, -1);
  EXPECT_EQ(list.top, 0);
  EXPECT_EQ(list.right - list.left, client.right + 2);
  EXPECT_EQ(list.bottom - list.top, client.bottom + 2);
  EXPECT_TRUE(Command(103));  // "Скрыть"
  EXPECT_TRUE(platform::IsIconic(window));
  // Minimising does not overwrite the saved position with the place of the minimised window.
  EXPECT_EQ(SavedPosition(), "20 65534 400 250");
}

TEST_F(DebugLogTest, LinesReachTheListConvertedAndCut) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  ADDDEBSTR(cp1251("==> EMLConnect( )").c_str());
  // The OEM macros take cp866 text and list it converted to cp1251, and the F forms format
  // printf-style.
  ADDOEMDEBSTR(platform::cp866("    Имя ПОЧТА").c_str());
  ADDDEBFSTR("    User Type %i", 2);
  ADDOEMDEBFSTR("%s %u", platform::cp866("Узел").c_str(), 7u);
  const std::string long_oem = platform::cp866(std::string(300, 'x') + "я");
  ADDOEMDEBSTR(long_oem.c_str());
  ADDDEBFSTR("%s", std::string(400, 'y').c_str());

  const Lines lines = ListLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "==> EMLConnect( )");
  EXPECT_EQ(lines[1], cp1251("    Имя ПОЧТА"));
  EXPECT_EQ(lines[2], "    User Type 2");
  EXPECT_EQ(lines[3], cp1251("Узел 7"));
  // Lines are cut to 255 characters, so the 300 x's lose 45 of their number and the final я goes
  // with them.
  EXPECT_EQ(lines[4], std::string(255, 'x'));
  EXPECT_EQ(lines[5], std::string(255, 'y'));
  // Each new line becomes the selection, so the last one, index 5, is selected.
  EXPECT_EQ(platform::SendMessage(TheDebugLog().list, LB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(TheDebugLog().line_counter, 6u);
}

TEST_F(DebugLogTest, ProtocolWritesMarkersAndLinesWithCrLf) {
  OpenWithLogFile();
  std::ofstream(HostPath("DEBUG.LOG"), std::ios::binary) << "kept\r\n";  // the protocol appends
  ADDDEBSTR("before");  // protocol off: list only
  ASSERT_TRUE(Command(104));
  EXPECT_TRUE(MenuState(104) & MF_CHECKED);
  ADDDEBSTR("A");
  ADDDEBSTR(cp1251("Б").c_str());
  ASSERT_TRUE(Command(104));
  EXPECT_FALSE(MenuState(104) & MF_CHECKED);
  ADDDEBSTR("after");

  // Turning the protocol on writes a Log Start marker, set off by blank lines, to the file and
  // <==Log Start==> to the list. Each line then goes to both, with CRLF in the file, and Log Stop
  // closes the protocol the same way. The lines before and after reach the list only.
  EXPECT_EQ(ReadFile("DEBUG.LOG"), "kept\r\n\r\n\r\nLog Start\r\n\r\nA\r\n" + cp1251("Б") + "\r\n\r\nLog Stop\r\n\r\n");
  EXPECT_EQ(ListLines(), (Lines{"before", "<==Log Start==>", "A", cp1251("Б"), "<==Log Stop==>", "after"}));
}

TEST_F(DebugLogTest, ProtocolWithAnUnwritableFileStillListsLines) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\nDebLogFile=C:\\NO\\SUCH\\DIR\\DEBUG.LOG\r\n");
  StartLibrary();
  ASSERT_TRUE(Command(104));
  EXPECT_TRUE(MenuState(104) & MF_CHECKED);
  ADDDEBSTR("A");
  ASSERT_TRUE(Command(104));
  // When the file cannot be opened the protocol still toggles, but the list gets no Start or Stop
  // marker, only the line itself.
  EXPECT_EQ(ListLines(), (Lines{"A"}));
}

TEST_F(DebugLogTest, SaveOverwritesAndClearKeepsTheCounter) {
  OpenWithLogFile();
  std::ofstream(HostPath("DEBUG.LOG"), std::ios::binary) << "old contents\r\n";
  ADDDEBSTR("one");
  const std::string long_line(600, 'z');  // saved whole, however long
  ADDDEBSTR(long_line.c_str());
  ASSERT_TRUE(Command(101));
  // Save replaces the file's contents with the list's lines, each ended by CRLF, and the
  // 600-character line is written in full.
  EXPECT_EQ(ReadFile("DEBUG.LOG"), "one\r\n" + long_line + "\r\n");

  ASSERT_TRUE(Command(102));  // "Очистить"
  EXPECT_TRUE(ListLines().empty());
  ASSERT_TRUE(Command(101));
  EXPECT_EQ(ReadFile("DEBUG.LOG"), "");

  LANOPENERROR("F:\\MAIL.BOX", "rb", 0x40, 0, 40);
  // Clear does not reset line_counter, so after two earlier lines the next LANOPENERROR line is
  // numbered 2.
  EXPECT_EQ(ListLines(), (Lines{cp1251("2_F:\\MAIL.BOX - rb - SH_DENYNONE - попытка 0 - Ok")}));
}

TEST_F(DebugLogTest, LanOpenErrorLines) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  LANOPENERROR("F:\\POST\\MAIL.BOX", "r+b", 0x40, 0, 40);
  LANOPENERROR("F:\\POST\\IVANOV.BOX", "rb", 0x10, 3, 5);
  LANOPENERROR("F:\\A", "wb", 0x55, 1, 2);
  LANOPENERROR("F:\\B", "rb", -1, 9, 35);
  LANOPENERROR("F:\\C", "rb", 0x20, 2, 25);
  LANOPENERROR("F:\\D", "rb", 0x30, 2, 41);
  // Where a message follows the error number, it is preceded by a blank and padded with blanks to
  // 33 characters.
  const auto padded = [](const std::string& text) { return " " + text + std::string(33 - text.size(), ' '); };
  // The share value 0x40 reads SH_DENYNONE, 0x10 SH_DENYRW, 0x20 SH_DENYWR and 0x30 SH_DENYRD,
  // while -1 reads simple and 0x55 SH_COMPAT. Error 40 prints Ok, and errors 25 and 41 get no
  // message. Each line starts with the line counter and an underscore.
  const Lines expected = {
      cp1251("0_F:\\POST\\MAIL.BOX - r+b - SH_DENYNONE - попытка 0 - Ok"),
      cp1251("1_F:\\POST\\IVANOV.BOX - rb - SH_DENYRW - попытка 3 - error 5 ") + padded("Permission denied"),
      cp1251("2_F:\\A - wb - SH_COMPAT - попытка 1 - error 2 ") + padded("File not found"),
      cp1251("3_F:\\B - rb - simple - попытка 9 - error 35 ") + padded("File already exists"),
      cp1251("4_F:\\C - rb - SH_DENYWR - попытка 2 - error 25 "),
      cp1251("5_F:\\D - rb - SH_DENYRD - попытка 2 - error 41 "),
  };
  EXPECT_EQ(ListLines(), expected);
}

TEST_F(DebugLogTest, LanOpenErrorCutsAnOverlongLine) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  const std::string name = "F:\\" + std::string(400, 'N');
  LANOPENERROR(name.c_str(), "rb", 0x40, 0, 40);
  const Lines lines = ListLines();
  ASSERT_EQ(lines.size(), 1u);
  // The line is cut to 255 characters, so the two-character prefix 0_ leaves 253 for the name and
  // the rest of the line is lost.
  EXPECT_EQ(lines[0], "0_" + name.substr(0, 253));
}

TEST_F(DebugLogTest, ClosingTheWindowEndsLogging) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  const HWND window = TheDebugLog().window;
  platform::SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(platform::IsWindow(window));
  // WM_CLOSE destroys the window and clears both handles, after which lines are dropped and the
  // counter stays 0.
  EXPECT_EQ(TheDebugLog().window, 0u);
  EXPECT_EQ(TheDebugLog().list, 0u);
  ADDDEBSTR("lost");
  EXPECT_EQ(TheDebugLog().line_counter, 0u);
}

TEST_F(DebugLogTest, ConnectionTypeIsTraced) {
  WriteIni("[Debug]\r\nDebugWindow=1\r\n");
  StartLibrary();
  EMLGetConnectionType();
  SetPostOfficeConnectionFlag(1);
  EMLGetConnectionType();
  // Each call logs its entry, its result and its end. The result reads PO_TYPE_OFFLINE until
  // SetPostOfficeConnectionFlag(1), then PO_TYPE_LAN.
  EXPECT_EQ(ListLines(), (Lines{"--> EMLGetConnectionType( )", "    Res => PO_TYPE_OFFLINE",
                                "--- End => EMLGetConnectionType( )", "--> EMLGetConnectionType( )",
                                "    Res => PO_TYPE_LAN", "--- End => EMLGetConnectionType( )"}));
}

}  // namespace
