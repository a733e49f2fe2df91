#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "platform/codepage.h"
#include "platform/resources.h"

namespace {

using namespace platform;  // MAKEINTRESOURCE names the platform types unqualified
using LibraryResources = FreshLibrary;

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
  EXPECT_EQ(platform::LoadString(LibraryInstance(), 5999, text, sizeof text), 0);
}

}  // namespace
