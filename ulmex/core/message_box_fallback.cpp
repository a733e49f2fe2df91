// Stand-in for the library's own message box while it is not part of the build: the
// configuration and CopyFile messages then go through the platform's message box. Weak, so
// the library's message-box dialog (ulmex/diag) replaces these as soon as it is linked in;
// delete this file then.
#include <cstdarg>
#include <cstdio>

#include "platform/msgbox.h"
#include "platform/resources.h"
#include "ulmex/core/library_state.h"
#include "ulmex/diag/message_box.h"

__attribute__((weak)) int VShowMessage(uint16_t style, const char* caption, const char* format, va_list args) {
  char text[256] = "";
  if (format) std::vsnprintf(text, sizeof text, format, args);
  return platform::MessageBox(0, text, caption ? caption : "", style & 0xFF);
}

__attribute__((weak)) int ShowMessage(uint16_t style, const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = VShowMessage(style, caption, format, args);
  va_end(args);
  return result;
}

__attribute__((weak)) int ShowStringMessage(uint16_t style, uint16_t caption_id, uint16_t text_id, ...) {
  char caption[100] = "";
  char format[300] = "";
  platform::LoadString(LibraryInstance(), caption_id, caption, sizeof caption);
  platform::LoadString(LibraryInstance(), text_id, format, sizeof format);
  va_list args;
  va_start(args, text_id);
  const int result = VShowMessage(style, caption, format, args);
  va_end(args);
  return result;
}
