// Menu 14: the debug window's menu.
#include "platform/menu.h"
#include "ulmex/resources/ulmex_resources.h"

using namespace platform;

std::vector<MenuResource> LibraryMenus() {
  MenuResource debug;
  debug.id = 14;
  debug.items = {
      {MF_POPUP, 0, "Список",
       {
           {MF_STRING, 101, "Сохранить", {}},
           {MF_STRING | MF_CHECKED, 104, "Протокол", {}},  // the window unchecks it when created
           {MF_STRING, 102, "Очистить", {}},
       }},
      {MF_STRING, 103, "Скрыть", {}},
  };
  return {debug};
}
