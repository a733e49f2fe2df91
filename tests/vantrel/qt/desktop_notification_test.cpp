// The notifier program on Qt tells a desktop's notification service of new envelopes also when
// that service is not running yet and D-Bus starts it on the first call, as many desktops do:
// a session bus of the test's own offers the service only for activation, and the stand-in
// program D-Bus would start notes that it was started.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/vantrel/notifier_fixture.h"

// Spawn builds each child's environment from this one.
extern char** environ;

namespace vantrel_test {
namespace {

namespace fs = std::filesystem;

// Copies this process's environment, drops each entry whose name an extra entry gives, then
// appends the extras. It returns the child's pid, or -1 if the spawn fails. For example,
// "ULMEX_UI=qt" replaces the inherited "ULMEX_UI=headless" that the fixture sets.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The comparison runs through the '=', so "ULMEX_UI=" does not match a longer name that begins
    // with ULMEX_UI.
    for (const auto& x : extra_env) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data()) == 0 ? pid : -1;
}

// The child is reaped after SIGKILL. A pid of -1 from a failed Spawn is skipped.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Checks every 50 ms, at most 300 times (about 15 seconds), and reports whether the file exists at
// the end.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

TEST_F(NotifierTest, NewMailStartsTheDesktopsNotificationServiceOnDemand) {
  fixtures::TempDir bus_dir;
  const fs::path dir = bus_dir.path();
  fs::create_directories(dir / "services");
  const fs::path marker = dir / "activated";
  const fs::path service = dir / "notifications.sh";
  std::ofstream(service) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  fs::permissions(service, fs::perms::owner_all);
  std::ofstream(dir / "services" / "org.freedesktop.Notifications.service")
      << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" << service.string() << "\n";
  const std::string socket = (dir / "bus").string();
  // A session bus on its own socket that looks for services in the directory above, with a policy
  // allowing every send and every name.
  std::ofstream(dir / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path="
      << socket << "</listen><auth>EXTERNAL</auth><servicedir>" << (dir / "services").string()
      << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // --nofork keeps the daemon itself as the child, so that Stop ends the bus.
  const pid_t bus = Spawn({"dbus-daemon", "--nofork", "--config-file=" + (dir / "bus.conf").string()}, {});
  ASSERT_GT(bus, 0) << "dbus-daemon (scripts/setup.sh installs it)";
  // The socket appears once the bus listens. The notifier must not start before that.
  ASSERT_TRUE(WaitForFile(socket));

  // The envelope is there before the notifier starts, so its first poll finds new mail.
  Deliver("Письмо", 1);
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "vantrel";
  // The notifier runs on the Qt backend offscreen, on this workstation's root, and talks only to
  // the test's bus.
  const pid_t notifier =
      Spawn({program.string(), "C:\\VANTREL\\VANTREL.EXE"},
            {"ULMEX_ROOT=" + workstation_->machine_root().string(), "ULMEX_UI=qt", "QT_QPA_PLATFORM=offscreen",
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket});
  ASSERT_GT(notifier, 0);
  const bool notified = WaitForFile(marker);
  // Both processes stop before the expectation, so a failure leaves neither running.
  Stop(notifier);
  Stop(bus);
  EXPECT_TRUE(notified) << "the notification service was never asked for";
}

}  // namespace
}  // namespace vantrel_test
