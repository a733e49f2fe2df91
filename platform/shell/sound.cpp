// sndPlaySound: a WAV file named by a DOS path, played asynchronously by the presenter
// (Qt Multimedia); headless the call is only recorded. Whether a file is a WAV file is
// decided here from its RIFF header, so both backends answer alike.
#include <fstream>

#include "platform/dos_paths.h"
#include "platform/msgbox.h"
#include "shell/shell_backend.h"

namespace platform::shell {
namespace {

bool is_wav(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  char head[12] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "WAVE";
}

}  // namespace
}  // namespace platform::shell

using namespace platform;
using namespace platform::shell;

extern "C" BOOL sndPlaySound(LPCSTR sound, UINT flags) {
  Call call{Call::Kind::Sound, {}, {}, sound ? sound : "", flags, 0, {}, false};
  Presenter* p = presenter();
  if (!sound) {  // stop what is playing
    record(call);
    if (p) p->stop_sound();
    return TRUE;
  }
  if (flags & SND_MEMORY) {  // an image in memory is not a file name: not supported here
    record(call);
    return FALSE;
  }
  std::string host;
  call.found = dos_to_host(sound, host) == 0 && is_wav(host);
  record(call);
  if (!call.found) {
    if (!(flags & SND_NODEFAULT)) MessageBeep(0);  // the platform's default sound
    return FALSE;
  }
  if (p) p->play_sound(host, (flags & SND_LOOP) != 0);
  return TRUE;
}
