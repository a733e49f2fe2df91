// What a log-on and log-off cost: the first program of a workstation (creates and deletes
// the presence file, takes the workstation's lock) and a program that joins while another
// program of the workstation is logged on (a second process, started by fork).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "fixtures/ivanov_workstation.h"
#include "fixtures/post_office.h"
#include "ulmex/core/library_entry.h"
#include "ulmex/core/library_state.h"
#include "ulmex/ulmex.h"

namespace {

// Another program of the workstation, logged on until the object goes.
class OtherProgram {
 public:
  explicit OtherProgram(const char* ini) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      LibraryEntry(LibraryInstance(), "");
      const uint16_t session = EMLGlobalStart(0, ini, 1, nullptr);
      const char answer = session != 0 && EMLConnect(session, 1) == 0 ? '1' : '0';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char answer = '0';
    logged_on_ = ::read(ready[0], &answer, 1) == 1 && answer == '1';
    ::close(ready[0]);
  }
  ~OtherProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool logged_on() const { return logged_on_; }

 private:
  pid_t pid_ = -1;
  bool logged_on_ = false;
};

void LogOnAndOff(benchmark::State& state, bool join) {
  fixtures::Workstation ws(fixtures::IvanovWorkstation());
  std::unique_ptr<OtherProgram> other;
  if (join) {
    other = std::make_unique<OtherProgram>(ws.qzwmail_ini_dos().c_str());
    if (!other->logged_on()) {
      state.SkipWithError("the other program did not log on");
      return;
    }
  }
  LibraryEntry(LibraryInstance(), "");
  const uint16_t session = EMLGlobalStart(0, ws.qzwmail_ini_dos().c_str(), 1, nullptr);
  for (auto _ : state) {
    if (EMLConnect(session, 1) != 0 || EMLDisconnect(session) != 0) {
      state.SkipWithError("log-on failed");
      break;
    }
  }
  LibraryEntry(LibraryInstance(), "");
}

void BM_FirstProgramLogsOnAndOff(benchmark::State& state) { LogOnAndOff(state, false); }
void BM_JoiningProgramLogsOnAndOff(benchmark::State& state) { LogOnAndOff(state, true); }

BENCHMARK(BM_FirstProgramLogsOnAndOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JoiningProgramLogsOnAndOff)->Unit(benchmark::kMicrosecond);

}  // namespace
