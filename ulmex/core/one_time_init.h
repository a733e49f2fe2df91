// The library's one-time initialisation, run by the first EMLGlobalStart of a load and again
// by the next start while it has not succeeded.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The steps, in the order they run. A test may replace some of them to see how a start
// reacts to a failing step; the library's own are in force otherwise.
struct OneTimeInitSteps {
  int16_t (*locate_mail_ini)(const char* client_ini_path);
  void (*open_debug_window)(platform::HWND owner);
  int16_t (*read_mail_settings)();
  void (*read_arc_param)();
  void (*start_dictionary)();
};

const OneTimeInitSteps& LibraryInitSteps();
// Installs other steps; null puts the library's own back.
void SetOneTimeInitSteps(const OneTimeInitSteps* steps);

// Runs the steps with the ini path of the start that runs them; true when all succeeded
// (the initialised flag is then set).
bool RunOneTimeInit(const char* client_ini_path);
