// The seam between the shell services and what shows them: the Qt backend installs an
// implementation when it starts; without one (headless) the services only record.
#pragma once

#include <optional>
#include <string>

#include "platform/shell.h"

namespace platform::shell {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Runs the file dialog; the chosen file as a DOS path, or nullopt for Cancel.
  virtual std::optional<std::string> open_file(const OpenFileRequest& request) = 0;
  virtual void play_sound(const std::string& host_path, bool loop) = 0;
  virtual void stop_sound() = 0;
  // Shows the help window at `document` (a host path), or says that it is missing.
  virtual void show_help(HWND owner, const std::string& help_file, const std::string& document, bool found) = 0;
  virtual void close_help() = 0;
};

PLATFORM_EXPORT void set_presenter(Presenter* presenter);
Presenter* presenter();

// Appends to the record of calls.
void record(Call call);

}  // namespace platform::shell

namespace platform::shell {
std::optional<OpenFileHandler> current_open_file_handler();
}
