/*
 * Tests for the module layer, which maps platform module names and DOS paths onto host shared
 * objects and hands out platform-style instance handles. Probe objects are built beside the test
 * binary and reached through a Z: drive mapped to the host root. The tests check loading, the
 * search order, export lookup by name and by ordinal, usage counts, and module file names. The
 * probes append a line for each entry and WEP call to the file named in MODULE_PROBE_EVENTS, which
 * the fixture sets up fresh inside each machine root. A handle of 32 or more is a successful load;
 * smaller values are the platform's error numbers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/machine_root.h"
#include "platform/dos_paths.h"
#include "platform/module.h"
#include "platform/module/module_files.h"
#include "probes/linked_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Resolves the /proc/self/exe link, so this is the directory of the running test binary, where the
// probe objects are built.
fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// GetProcAddress takes an ordinal as a small integer cast to a pointer, so ordinal(9) passes the
// pointer value 9.
LPCSTR ordinal(uintptr_t n) { return reinterpret_cast<LPCSTR>(n); }

// Looks up the export and calls it as a function with no arguments; it returns -1 when the lookup
// fails, so a missing export shows up in the compared result.
intptr_t call(HINSTANCE module, LPCSTR name) {
  FARPROC f = GetProcAddress(module, name);
  return f ? proc_cast<intptr_t (*)()>(f)() : -1;
}

// A machine root, and a file that the probe modules append their entry and WEP calls to.
class ModuleTest : public ::testing::Test {
 protected:
  // The events file lives inside this test's machine root, so every test starts with an empty log.
  void SetUp() override {
    events_ = root_.dir() + "/events.txt";
    ::setenv("MODULE_PROBE_EVENTS", events_.c_str(), 1);
  }
  // Clearing MODULE_PROBE_REFUSE here as well keeps a failed refusal test from making later loads
  // refuse.
  void TearDown() override {
    ::unsetenv("MODULE_PROBE_EVENTS");
    ::unsetenv("MODULE_PROBE_REFUSE");
  }

  // Rereads the whole file on each call; before any probe has written a line the file does not
  // exist, and the result is an empty vector.
  std::vector<std::string> events() const {
    std::ifstream in(events_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The probe module through the drive map: Z: is mapped to the host's root.
  static std::string probe_dos_path() { return "Z:" + (bin_dir() / "libmodule_probe.so").string(); }

  MachineRoot root_{kWholeHostAsZ};
  std::string events_;
};

// Names match without regard to case, with or without .dll; a .exe name, an unknown name and the
// empty name give no object.
TEST(ModuleNames, PlatformNamesMapToBuiltObjects) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: not one of ours
  } cases[] = {
      {"ulmex.dll", "libulmex.so"}, {"ULMEX.DLL", "libulmex.so"}, {"Ulmex", "libulmex.so"},
      {"unizip", "libunizip.so"},   {"UNIZIP.DLL", "libunizip.so"}, {"ulmex.exe", nullptr},
      {"other.dll", nullptr},       {"", nullptr},
  };
  for (const Case& c : cases) {
    auto file = module::built_object_for(c.name);
    if (c.file) {
      // value_or("-") lets an unexpected miss show as "-" in the failure message instead of
      // throwing.
      EXPECT_EQ(file.value_or("-"), c.file) << c.name;
    } else {
      EXPECT_FALSE(file) << c.name;
    }
  }
}

// Empty and relative entries of the library path would mean the current directory: skipped.
TEST(ModuleNames, SearchGoesProgramDirectoryThenLibraryPathThenPlatformDirectory) {
  ::setenv("LD_LIBRARY_PATH", ":/first::lib:./x:/second:", 1);
  // The list ":/first::lib:./x:/second:" splits into "", "/first", "", "lib", "./x", "/second" and
  // ""; only the absolute /first and /second are kept.
  std::vector<std::string> dirs = module::built_object_search_path();
  ::unsetenv("LD_LIBRARY_PATH");
  // The program directory appears twice because both ends of the search resolve to the same
  // directory, and duplicates are not dropped.
  ASSERT_EQ(dirs.size(), 4u);
  EXPECT_EQ(dirs[0], bin_dir().string());
  EXPECT_EQ(dirs[1], "/first");
  EXPECT_EQ(dirs[2], "/second");
  EXPECT_EQ(dirs[3], bin_dir().string());  // libplatform.so is built beside the programs
}

TEST_F(ModuleTest, ArchiverIsFoundOnTheLibraryPathWhenNotBesideTheProgram) {
  fs::path lib_dir = fs::path(root_.dir()) / "lib";
  fs::create_directories(lib_dir);
  // The plain object is copied in under the archiver's object name, so the library path has
  // something to find.
  fs::copy_file(bin_dir() / "libplain_object_probe.so", lib_dir / "libunizip.so");
  ::setenv("LD_LIBRARY_PATH", lib_dir.c_str(), 1);
  HINSTANCE h = LoadLibrary("UNIZIP.DLL");
  ::unsetenv("LD_LIBRARY_PATH");
  ASSERT_GE(h, 32u);
  // The program directory is searched first, so a real libunizip.so built beside the binary wins
  // over the copy.
  fs::path expected = fs::exists(bin_dir() / "libunizip.so") ? bin_dir() / "libunizip.so" : lib_dir / "libunizip.so";
  char file[512];
  ASSERT_GT(GetModuleFileName(h, file, sizeof file), 0);
  std::string host;
  ASSERT_EQ(dos_to_host(file, host), 0) << file;
  // GetModuleFileName returns a DOS path; it is turned back into a host path and canonicalised so
  // symbolic links do not affect the comparison.
  EXPECT_EQ(fs::canonical(host), fs::canonical(expected));
  EXPECT_EQ(GetModuleHandle("unizip.dll"), h);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
}

TEST_F(ModuleTest, LibraryNameLoadsTheBuiltLibrary) {
  // Whether the linker kept this program's link to the library (it drops it when unused).
  bool linked = GetModuleHandle("ULMEX") != 0;
  HINSTANCE h = LoadLibrary("ulmex.dll");
  ASSERT_GE(h, 32u);
  char file[512];
  int n = GetModuleFileName(h, file, sizeof file);
  ASSERT_GT(n, 0);
  EXPECT_TRUE(std::string(file, n).ends_with("libulmex.so")) << file;
  EXPECT_EQ(GetModuleHandle("ULMEX.DLL"), h);
  // Loading the bare name again returns the same handle and raises the usage count, which the loop
  // below brings back to zero.
  EXPECT_EQ(LoadLibrary("ULMEX"), h);
  while (GetModuleUsage(h) > 0) FreeLibrary(h);  // the notifier's way of letting go
  // Unmapped, so the next load starts with fresh data. (An object with GNU unique symbols
  // would stay mapped: modules are built with -fno-gnu-unique.)
  std::string host;
  ASSERT_EQ(dos_to_host(file, host), 0);
  // RTLD_NOLOAD only returns a handle if the object is still mapped; it stays mapped exactly when
  // this program links it.
  void* still = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still != nullptr, linked);
  // dlopen with RTLD_NOLOAD added a reference, so it is released again.
  if (still) dlclose(still);
}

TEST_F(ModuleTest, LoadFailuresGiveThePlatformsErrorNumbers) {
  root_.write("c/notes.txt", "not a module");
  root_.mkdir("c/dir.so");
  struct Case {
    const char* name;
    HINSTANCE error;
  } cases[] = {
      {"", 2},
      {"nosuch.dll", 2},
      {"C:\\no\\such\\dir\\x.so", 3},
      {"C:\\NOTES.TXT", 11},
      {"C:\\DIR.SO", 11},
  };
  // The empty name and an unknown name give 2, a missing directory gives 3, and a file that is not
  // a module or a directory named .so gives 11.
  for (const Case& c : cases) EXPECT_EQ(LoadLibrary(c.name), c.error) << c.name;
  EXPECT_EQ(LoadLibrary(nullptr), 2u);
  // No entry procedure ran for any of the failed loads.
  EXPECT_TRUE(events().empty());
}

TEST_F(ModuleTest, ExportsByNameInAnyCaseAndByOrdinal) {
  HINSTANCE h = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(h, 32u);
  FARPROC count = GetProcAddress(h, "COUNTCALLS");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(GetProcAddress(h, "CountCalls"), count);
  EXPECT_EQ(GetProcAddress(h, "countcalls"), count);
  // COUNTCALLS is ordinal 2 in the probe's table, so the name and the ordinal resolve to the same
  // address.
  EXPECT_EQ(GetProcAddress(h, ordinal(2)), count);
  EXPECT_EQ(call(h, ordinal(9)), 7);  // exported by ordinal only
  // A prefix of an export name does not match.
  EXPECT_EQ(GetProcAddress(h, "COUNTCALL"), nullptr);
  EXPECT_EQ(GetProcAddress(h, ordinal(3000)), nullptr);
  EXPECT_EQ(GetProcAddress(h, nullptr), nullptr);
  // h + 1000 is not a loaded instance, so the lookup fails even for a valid name.
  EXPECT_EQ(GetProcAddress(h + 1000, "COUNTCALLS"), nullptr);
  EXPECT_EQ(GetModuleHandle("modprobe"), h);
  // GetModuleHandle matches the module name, the base name of a DOS path in any directory, and the
  // host file name.
  EXPECT_EQ(GetModuleHandle("C:\\ANY\\MODPROBE.DLL"), h);
  EXPECT_EQ(GetModuleHandle("libmodule_probe.so"), h);
  FreeLibrary(h);
}

TEST_F(ModuleTest, UsageCountsAndUnloadAtZeroWithWep) {
  HINSTANCE h = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(h, 32u);
  EXPECT_EQ(LoadLibrary(probe_dos_path().c_str()), h);
  // The second LoadLibrary does not start the module again; it only raises the count to 2.
  EXPECT_EQ(GetModuleUsage(h), 2);
  EXPECT_EQ(call(h, "COUNTCALLS"), 1);
  EXPECT_EQ(call(h, "COUNTCALLS"), 2);
  // Changes the probe's static greeting, so the later GREETINGISFRESH call can show whether the
  // data was reloaded.
  call(h, "SPOILGREETING");
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  // Dropping from 2 to 1 runs no WEP; the only event is the entry, logged with the handle value.
  EXPECT_EQ(events(), std::vector<std::string>{"probe entry " + std::to_string(h)});

  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetProcAddress(h, "COUNTCALLS"), nullptr);
  EXPECT_EQ(GetModuleHandle("MODPROBE"), 0u);
  // The WEP runs with 0 when the count reaches zero, and from then on the handle resolves nothing.
  EXPECT_EQ(events(), (std::vector<std::string>{"probe entry " + std::to_string(h), "probe wep 0"}));
  FreeLibrary(h);  // one free too many changes nothing
  EXPECT_EQ(events().size(), 2u);

  // Loaded again: a new instance and fresh static data.
  HINSTANCE again = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(again, 32u);
  EXPECT_NE(again, h);
  // Greeting fresh and the counter back at 1 show that the object was unmapped and its static
  // initialisers ran again.
  EXPECT_EQ(call(again, "GREETINGISFRESH"), 1);
  EXPECT_EQ(call(again, "COUNTCALLS"), 1);
  EXPECT_EQ(events().back(), "probe entry " + std::to_string(again));
  FreeLibrary(again);
}

TEST_F(ModuleTest, ModuleTheLoaderKeepsMappedIsRestartedThroughItsEntry) {
  HINSTANCE h = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(h, 32u);
  std::string host;
  ASSERT_EQ(dos_to_host(probe_dos_path(), host), 0);
  // This extra dlopen keeps the object and its static data mapped after the layer lets go of the
  // module.
  void* extra = dlopen(host.c_str(), RTLD_NOW);  // another holder keeps the object mapped
  ASSERT_NE(extra, nullptr);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetProcAddress(h, "COUNTCALLS"), nullptr);

  // Although the object never left memory, the layer gives a new handle and runs the entry
  // procedure again.
  HINSTANCE again = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(again, 32u);
  EXPECT_NE(again, h);
  EXPECT_EQ(call(again, "COUNTCALLS"), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"probe entry " + std::to_string(h), "probe wep 0",
                                                "probe entry " + std::to_string(again)}));
  FreeLibrary(again);
  dlclose(extra);
  // The events are entry, WEP, entry, WEP; the dlclose that finally unmaps the object adds none.
  EXPECT_EQ(events().size(), 4u);  // one WEP per start, none at the final unmapping
}

TEST_F(ModuleTest, EntryProcedureThatRefusesFailsTheLoadWithoutWep) {
  ::setenv("MODULE_PROBE_REFUSE", "1", 1);
  HINSTANCE refused = LoadLibrary(probe_dos_path().c_str());
  ::unsetenv("MODULE_PROBE_REFUSE");
  // An entry procedure that returns 0 makes the load give 20; its entry event is logged, but no
  // WEP runs and the module is not registered.
  EXPECT_EQ(refused, 20u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(GetModuleHandle("MODPROBE"), 0u);

  HINSTANCE h = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(h, 32u);
  EXPECT_EQ(GetModuleUsage(h), 1);
  FreeLibrary(h);
  std::vector<std::string> e = events();
  // The events are the refused entry, the successful entry and one WEP.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[2], "probe wep 0");
}

TEST_F(ModuleTest, LinkedModuleIsKnownFromTheStartAndNeverUnloaded) {
  // The linked probe registers itself through PLATFORM_MODULE before main, so it has a handle
  // without any LoadLibrary call.
  HINSTANCE h = ModuleInstance(linked_probe_definition());
  ASSERT_GE(h, 32u);
  EXPECT_EQ(linked_probe_entry_instance(), h);  // entry ran before main() with its handle
  EXPECT_EQ(GetModuleHandle("LinkProbe"), h);
  // The definition passes its export array as the resource table pointer, so the two pointers must
  // match.
  EXPECT_EQ(GetModuleResources(h), reinterpret_cast<const ResourceTable*>(linked_probe_definition()->exports));
  EXPECT_EQ(call(h, "TWICE"), 2);
  // A linked module starts with a usage count of 0.
  EXPECT_EQ(GetModuleUsage(h), 0);

  std::string dos = "Z:" + (bin_dir() / "liblinked_probe.so").string();
  // Loading the linked object by its file path finds the already registered module and counts one
  // use.
  EXPECT_EQ(LoadLibrary(dos.c_str()), h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  FreeLibrary(h);
  // The second free is one too many and leaves the count at 0; the module stays registered and
  // callable.
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(call(h, ordinal(5)), 2);  // still there
}

// The plain object defines no module, so only exact symbol names bind: there are no ordinals and
// no resources.
TEST_F(ModuleTest, SharedObjectWithoutModuleBindsByExactName) {
  std::string dos = "Z:" + (bin_dir() / "libplain_object_probe.so").string();
  HINSTANCE h = LoadLibrary(dos.c_str());
  ASSERT_GE(h, 32u);
  EXPECT_EQ(call(h, "plain_probe_value"), 99);
  EXPECT_EQ(GetProcAddress(h, ordinal(1)), nullptr);
  EXPECT_EQ(GetModuleResources(h), nullptr);
  FreeLibrary(h);
  // After the free, the name no longer resolves through the stale handle.
  EXPECT_EQ(GetProcAddress(h, "plain_probe_value"), nullptr);
}

TEST_F(ModuleTest, ModuleFileNameIsCutToTheBuffer) {
  HINSTANCE h = LoadLibrary(probe_dos_path().c_str());
  ASSERT_GE(h, 32u);
  char full[512];
  int n = GetModuleFileName(h, full, sizeof full);
  ASSERT_GT(n, 5);
  EXPECT_EQ(full[0], 'Z');
  char cut[6] = "#####";
  // A 6-byte buffer gets 5 characters and a terminating zero, and the call returns 5.
  EXPECT_EQ(GetModuleFileName(h, cut, sizeof cut), 5);
  EXPECT_EQ(std::string(cut), std::string(full, 5));
  // A buffer size of 0 and an unknown handle both return 0.
  EXPECT_EQ(GetModuleFileName(h, cut, 0), 0);
  EXPECT_EQ(GetModuleFileName(999, full, sizeof full), 0);
  FreeLibrary(h);
}

// Exported from the program's own definition as ANSWER under ordinal 1.
intptr_t ProgramAnswer() { return 42; }

// StartProgram registers the program as a module with a usage count of 1 and builds its command
// line from argv[1] onward, dropping argv[0]. Arguments that contain blanks or are empty are
// quoted, and inner quotes are doubled: say "hi" becomes "say ""hi""". It reads the show command
// from ULMEX_SHOW_COMMAND and removes that variable.
TEST(ProgramStart, ProgramIsAModuleWithItsCommandLineAndShowCommand) {
  MachineRoot root(kWholeHostAsZ);
  static const ModuleExport exports[] = {{"ANSWER", 1, export_address(ProgramAnswer)}};
  static const ModuleDefinition program = {"PROGPROBE", exports, 1, nullptr, nullptr, nullptr};
  std::string args[] = {"prog", "C:\\MAIL\\X.EXE", "two words", "say \"hi\"", ""};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  ::setenv("ULMEX_SHOW_COMMAND", "7", 1);

  HINSTANCE h = StartProgram(5, argv, &program);
  ASSERT_GE(h, 32u);
  EXPECT_EQ(GetModuleHandle(nullptr), h);
  EXPECT_EQ(GetModuleHandle("progprobe"), h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_EQ(call(h, "answer"), 42);
  EXPECT_STREQ(ProgramCommandLine(), "C:\\MAIL\\X.EXE \"two words\" \"say \"\"hi\"\"\" \"\"");
  EXPECT_EQ(ProgramShowCommand(), 7);
  EXPECT_EQ(std::getenv("ULMEX_SHOW_COMMAND"), nullptr);  // not handed on to programs it starts
  // The full command line is the program's own file as a Z: path, then a blank, then
  // ProgramCommandLine().
  std::string full = GetCommandLine();
  EXPECT_TRUE(full.ends_with(std::string(" ") + ProgramCommandLine())) << full;
  EXPECT_EQ(full.substr(0, 2), "Z:");

  char file[512];
  ASSERT_GT(GetModuleFileName(h, file, sizeof file), 0);
  std::string host;
  ASSERT_EQ(dos_to_host(file, host), 0);
  EXPECT_EQ(fs::path(host), fs::read_symlink("/proc/self/exe"));
}

}  // namespace
