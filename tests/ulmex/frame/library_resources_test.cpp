/*
 * Checks the library's resources on a fresh load per test: string-table entries, whose expected
 * UTF-8 text is converted to code page 1251 before comparing, and the debug menu's item count,
 * texts, command ids and the check mark on one item.
 */
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "platform/codepage.h"
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

using namespace platform;  // MAKEINTRESOURCE names the platform types unqualified
using LibraryResources = FreshLibrary;

std::string Menu(platform::HMENU menu, int position) {
  // The buffer starts empty, so a failed read gives an empty string.
  char text[64] = "";
  platform::GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST_F(LibraryResources, StringTableInCodePage1251) {
  struct Case { unsigned id; const char* text; };
  const Case cases[] = {
      {5100, "Ошибка инициализации программы"},
      {5106, "Необходимо указать в файле WINDOWS\\WIN.INI в секции [QZWMail] параметр:\nMailINI=<информационный каталог>"},
      {5111, "Необходимо указать имя почтового узла \n Host = < 3 символа имени >"},
      {5019, "Удалить  адресата  <%s>?"},
      {5023, "Подтверждение  удаления"},
  };
  for (const Case& c : cases) {
    char text[300];
    EXPECT_GT(platform::LoadString(LibraryInstance(), c.id, text, sizeof text), 0) << c.id;
    EXPECT_EQ(std::string(text), platform::cp1251(c.text)) << c.id;
  }
  char text[8] = "x";
  // 5999 is not among the ids above. The expected length of 0 is how LoadString reports an absent
  // entry.
  EXPECT_EQ(platform::LoadString(LibraryInstance(), 5999, text, sizeof text), 0);
}

TEST_F(LibraryResources, DebugMenu) {
  platform::HMENU menu = platform::LoadMenu(LibraryInstance(), MAKEINTRESOURCE(14));
  ASSERT_NE(menu, 0u);
  ASSERT_EQ(platform::GetMenuItemCount(menu), 2);
  EXPECT_EQ(Menu(menu, 0), platform::cp1251("Список"));
  // Item 1 is a plain command, while item 0 opens a popup.
  EXPECT_EQ(platform::GetMenuItemID(menu, 1), 103u);
  EXPECT_EQ(Menu(menu, 1), platform::cp1251("Скрыть"));
  // The popup's three ids come in the order 101, 104, 102, not sorted.
  platform::HMENU list = platform::GetSubMenu(menu, 0);
  ASSERT_EQ(platform::GetMenuItemCount(list), 3);
  EXPECT_EQ(platform::GetMenuItemID(list, 0), 101u);
  EXPECT_EQ(platform::GetMenuItemID(list, 1), 104u);
  EXPECT_EQ(platform::GetMenuItemID(list, 2), 102u);
  EXPECT_EQ(Menu(list, 1), platform::cp1251("Протокол"));
  EXPECT_TRUE(platform::GetMenuState(list, 104, MF_BYCOMMAND) & MF_CHECKED);
  platform::DestroyMenu(menu);
}

}  // namespace
