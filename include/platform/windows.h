/* Everything the platform layer offers, for programs and modules that want it all. */
#pragma once

#include "platform/types.h"
#include "platform/clock.h"

#if __has_include("platform/dos_errors.h")
#include "platform/dos_errors.h"
#endif
#if __has_include("platform/dos_paths.h")
#include "platform/dos_paths.h"
#endif
#if __has_include("platform/dos_files.h")
#include "platform/dos_files.h"
#endif
#if __has_include("platform/profile.h")
#include "platform/profile.h"
#endif
#if __has_include("platform/module.h")
#include "platform/module.h"
#endif
#if __has_include("platform/exec.h")
#include "platform/exec.h"
#endif
#if __has_include("platform/window.h")
#include "platform/window.h"
#endif
#if __has_include("platform/resources.h")
#include "platform/resources.h"
#endif
#if __has_include("platform/menu.h")
#include "platform/menu.h"
#endif
#if __has_include("platform/gdi.h")
#include "platform/gdi.h"
#endif
#if __has_include("platform/dialog.h")
#include "platform/dialog.h"
#endif
#if __has_include("platform/controls.h")
#include "platform/controls.h"
#endif
#if __has_include("platform/msgbox.h")
#include "platform/msgbox.h"
#endif
#if __has_include("platform/automation.h")
#include "platform/automation.h"
#endif
#if __has_include("platform/shell.h")
#include "platform/shell.h"
#endif
