// The shell services on Qt: file dialog, sound and the help window.
#pragma once

namespace platform::qt {
// Installs the Qt presenter of the shell services (once, when the backend starts).
void install_shell_backend();
// Installs the Qt presenter of the tray icon and desktop notifications (desktop_qt.cpp).
void install_desktop_backend();
}
