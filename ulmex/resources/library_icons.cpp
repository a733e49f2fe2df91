// The library's icons: "CONFIRM", the question mark of the confirmation dialog.
#include "platform/types.h"
#include "ulmex/resources/ulmex_resources.h"

using namespace platform;

std::vector<ImageResource> LibraryIcons() {
  ImageResource confirm;
  confirm.id = "CONFIRM";
  // Each character of a row takes its pixel from this palette: '.' lets the background through,
  // '#' is the navy outline and 'o' the white fill.
  confirm.palette = {{'.', kTransparentPixel}, {'#', RGB(0, 0, 128)}, {'o', RGB(255, 255, 255)}};
  // Sixteen rows of sixteen characters make a 16x16 image, the size of the SS_ICON control in
  // dialog 7205; the bottom row is wholly transparent.
  confirm.rows = {
      ".....######.....",
      "...##oooooo##...",
      "..#oooooooooo#..",
      ".#oooo####oooo#.",
      ".#ooo##oo##ooo#.",
      "#ooooooooo##ooo#",
      "#oooooooo##oooo#",
      "#ooooooo##ooooo#",
      "#ooooooo##ooooo#",
      "#oooooooooooooo#",
      ".#oooooooooooo#.",
      ".#ooooo##ooooo#.",
      "..#oooo##oooo#..",
      "...##oooooo##...",
      ".....######.....",
      "................",
  };
  return {confirm};
}
