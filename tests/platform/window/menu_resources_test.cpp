// Menus, system menus, accelerators and the resource functions over a module's table.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "window_test_support.h"

namespace window_test {
namespace {

constexpr HINSTANCE kModule = 0x7701;

const ResourceTable kTable = {
    .dialogs = {{.id = 141, .style = WS_POPUP | WS_CAPTION, .caption = "Почта", .font_name = "MS Sans Serif",
                 .font_size = 8, .x = 6, .y = 15, .cx = 281, .cy = 84,
                 .controls = {{151, "BUTTON", WS_CHILD | WS_VISIBLE, "Настройки", 170, 65, 48, 13}}}},
    .strings = {{5000, "Адресная книга"}, {5001, "short"}},
    .menus = {{14,
               {{MF_POPUP, 0, "Список", {{MF_STRING, 101, "Сохранить"}, {MF_STRING | MF_CHECKED, 104, "Протокол"}}},
                {MF_STRING, 103, "Скрыть"}}}},
    .accelerators = {{124, {{FVIRTKEY, VK_F5, 125}, {FVIRTKEY | FSHIFT, VK_F4, 127}}}},
    .icons = {{118, {{'.', kTransparentPixel}, {'#', RGB(0, 0, 255)}}, {"#..", ".#.", "..#"}}},
    .bitmaps = {{"BANNER", {{'w', RGB(255, 255, 255)}, {'r', RGB(255, 0, 0)}}, {"wr", "rw"}}},
};

class MenusAndResources : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    register_module_resources(kModule, &kTable);
  }
  void TearDown() override {
    register_module_resources(kModule, nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(MenusAndResources, LoadStringCutsToTheBufferInCodePage1251) {
  char buf[64];
  std::string expected = cp1251("Адресная книга");
  EXPECT_EQ(LoadString(kModule, 5000, buf, sizeof buf), static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(buf), expected);
  char small[5];
  EXPECT_EQ(LoadString(kModule, 5000, small, sizeof small), 4);
  EXPECT_EQ(std::string(small), expected.substr(0, 4));
  EXPECT_EQ(LoadString(kModule, 4999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadString(0x7702, 5000, buf, sizeof buf), 0);  // no such module
}

TEST_F(MenusAndResources, DialogTemplatesReachTheDialogManagerIn1251) {
  const DialogTemplate* t = find_dialog_template(kModule, MAKEINTRESOURCE(141));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, cp1251("Почта"));
  EXPECT_EQ(t->controls.at(0).text, cp1251("Настройки"));
  EXPECT_EQ(find_dialog_template(kModule, "#141"), t);
  EXPECT_EQ(find_dialog_template(kModule, MAKEINTRESOURCE(142)), nullptr);
}

TEST_F(MenusAndResources, LoadedMenuChecksAndGreysByCommandAndPosition) {
  HMENU menu = LoadMenu(kModule, MAKEINTRESOURCE(14));
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU list = GetSubMenu(menu, 0);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(menu_item_text(menu, 103, MF_BYCOMMAND), cp1251("Скрыть"));
  EXPECT_EQ(GetMenuState(menu, 104, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 104, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 104, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(EnableMenuItem(list, 0, MF_BYPOSITION | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_TRUE(GetMenuState(menu, 101, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (2u << 8) | MF_POPUP);
  EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemID(menu, 1), 103u);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(list));
}

TEST_F(MenusAndResources, ChoosingAMenuItemSendsItsCommandUnlessItIsGreyed) {
  HWND h = make_top();
  SetMenu(h, LoadMenu(kModule, MAKEINTRESOURCE(14)));
  EXPECT_TRUE(choose_menu_item(h, 103));
  EnableMenuItem(GetMenu(h), 101, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_FALSE(choose_menu_item(h, 101));
  EXPECT_FALSE(choose_menu_item(h, 555));
  std::vector<WPARAM> commands;
  for (auto& r : recorder().log)
    if (r.msg == WM_COMMAND) commands.push_back(r.wParam);
  EXPECT_EQ(commands, (std::vector<WPARAM>{103}));
  HMENU bar = GetMenu(h);
  DestroyWindow(h);  // the bar goes with its window
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(MenusAndResources, ItemsAppendedToTheSystemMenuArriveAsSystemCommands) {
  HWND h = make_top("", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  ShowWindow(h, SW_SHOW);
  HMENU sys = GetSystemMenu(h, FALSE);
  int standard = GetMenuItemCount(sys);
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, 128, cp1251("Создать и отправить письмо").c_str());
  EXPECT_EQ(GetMenuItemCount(sys), standard + 2);
  EXPECT_TRUE(choose_menu_item(h, 128, true));
  EXPECT_TRUE(choose_menu_item(h, SC_MINIMIZE, true));
  EXPECT_TRUE(IsIconic(h));
  std::vector<WPARAM> sys_commands;
  for (auto& r : recorder().log)
    if (r.msg == WM_SYSCOMMAND) sys_commands.push_back(r.wParam);
  EXPECT_EQ(sys_commands, (std::vector<WPARAM>{128, SC_MINIMIZE}));
  EXPECT_EQ(GetSystemMenu(h, TRUE), 0u);  // back to the standard menu
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(h, FALSE)), standard);
}

TEST_F(MenusAndResources, CloseIsGreyedInTheSystemMenuOfANoCloseClass) {
  WNDCLASS wc{};
  wc.lpfnWndProc = recording_proc;
  wc.lpszClassName = "NoCloseWindow";
  wc.style = CS_NOCLOSE;
  RegisterClass(&wc);
  HWND h = CreateWindow("NoCloseWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_FALSE(choose_menu_item(h, SC_CLOSE, true));
  EXPECT_TRUE(IsWindow(h));
  DestroyWindow(h);
  UnregisterClass("NoCloseWindow", 0);
}

TEST_F(MenusAndResources, AcceleratorsTurnKeysIntoCommands) {
  HWND h = make_top();
  HACCEL acc = LoadAccelerators(kModule, MAKEINTRESOURCE(124));
  ASSERT_NE(acc, 0u);
  MSG f5{h, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(h, acc, &f5), 1);
  MSG f4{h, WM_KEYDOWN, VK_F4, 0, 0, {0, 0}};  // needs Shift
  EXPECT_EQ(TranslateAccelerator(h, acc, &f4), 0);
  MSG other{h, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(h, acc, &other), 0);
  ASSERT_EQ(recorder().count(h, WM_COMMAND), 1);
  for (auto& r : recorder().log) {
    if (r.msg == WM_COMMAND) {
      EXPECT_EQ(r.wParam, static_cast<WPARAM>(MAKELONG(125, 1)));
    }
  }
  EXPECT_TRUE(DestroyAcceleratorTable(acc));
}

TEST_F(MenusAndResources, IconsAndBitmapsFromPixelTables) {
  HICON icon = LoadIcon(kModule, MAKEINTRESOURCE(118));
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(LoadIcon(kModule, MAKEINTRESOURCE(118)), icon);  // shared
  HBITMAP bmp = LoadBitmap(kModule, "banner");
  ASSERT_NE(bmp, 0u);
  BITMAP info{};
  ASSERT_EQ(GetObject(bmp, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
  // The icon's transparent pixels leave what was there.
  DrawIcon(mem, 0, 0, icon);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(bmp));
  for (LPCSTR stock : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_APPLICATION})
    EXPECT_NE(LoadIcon(0, stock), 0u);
  EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0u);
}

}  // namespace
}  // namespace window_test
