// The archiver module, loaded and called by ordinal as the library calls it, over archives
// from the post office (anyone may write MAILFIL) and command lines (the names in them come
// from records in the post office). The input is the archive, then (after the separators)
// the entry name to unpack and a whole command line.
// - Unpacking the entry from the archive writes the entry into the destination directory
//   and nothing anywhere else; a failure leaves nothing behind.
// - A file packed under the entry's name unpacks to the same bytes.
// - Any command line, for either ordinal, only answers; afterwards the scratch drive is
//   put back as it was.
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/dos_paths.h"
#include "ulmex/envelopes/archiver_module.h"

namespace {

namespace fs = std::filesystem;
using envelopes::CommandWord;

std::set<std::string> Tree(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    names.insert(fs::relative(it->path(), dir).string());
  return names;
}

// Removes what a run left in the scratch drive apart from the directories it keeps.
void Tidy(const fs::path& c, const std::set<std::string>& keep) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(c, ec))
    if (!keep.count(entry.path().filename().string())) fs::remove_all(entry.path(), ec);
}

// A name the library would ask the archiver for: 8 + 3 characters a DOS name may hold.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 12) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == '"' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '<' ||
        c == '>' || c == '|')
      return false;
  return name != "." && name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  const fs::path c = scratch.c();
  static envelopes::ArchiverModule archiver;
  static const std::set<std::string> keep = [&] {
    fs::create_directories(c / "ARC" / "OUT");
    fs::create_directories(c / "ARC" / "SRC DIR");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(c)) names.insert(entry.path().filename().string());
    return names;
  }();

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view archive = fuzz::TakePart(rest);
  const std::string entry(fuzz::TakePart(rest).substr(0, 64));
  const std::string command(fuzz::TakePart(rest).substr(0, 512));

  fs::remove_all(c / "ARC" / "OUT");
  fs::create_directories(c / "ARC" / "OUT");
  fuzz::Scratch::Write(c / "ARC" / "IN.ZIP", archive);
  const std::set<std::string> before = Tree(c);
  if (entry.find('\0') == std::string::npos) {
    const std::string unpack =
        "pkunzip -o " + CommandWord("C:\\ARC\\IN.ZIP") + " " + CommandWord("C:\\ARC\\OUT") + " " + CommandWord(entry);
    const uint16_t result = archiver.Run(envelopes::kArchiverUnpackOrdinal, unpack.c_str());
    FUZZ_CHECK(result != envelopes::kArchiverMissing);
    std::set<std::string> after = Tree(c);
    const std::set<std::string> out = Tree(c / "ARC" / "OUT");
    if (result == 0) {
      FUZZ_CHECK(out.size() == 1);
      after.erase((fs::path("ARC") / "OUT" / *out.begin()).string());
    } else {
      FUZZ_CHECK(out.empty());
    }
    FUZZ_CHECK(after == before);
  }

  if (PlainName(entry)) {
    fs::remove_all(c / "ARC" / "OUT");
    fs::create_directories(c / "ARC" / "OUT");
    // The file is made where its DOS name leads on the host (a name in code page 866 is kept
    // there in UTF-8).
    const std::string source = "C:\\ARC\\SRC DIR\\" + entry;
    const std::string source_host = platform::resolve_dos_path(source).host;
    fuzz::Scratch::Write(source_host, archive);
    fuzz::Scratch::Remove(c / "ARC" / "PACKED.ZIP");
    const std::string pack = "pkzip -S -j " + CommandWord("C:\\ARC\\PACKED.ZIP") + " " + CommandWord(source);
    FUZZ_CHECK(archiver.Run(envelopes::kArchiverPackOrdinal, pack.c_str()) == 0);
    const std::string unpack = "pkunzip -o " + CommandWord("C:\\ARC\\PACKED.ZIP") + " " +
                               CommandWord("C:\\ARC\\OUT") + " " + CommandWord(entry);
    FUZZ_CHECK(archiver.Run(envelopes::kArchiverUnpackOrdinal, unpack.c_str()) == 0);
    const std::set<std::string> out = Tree(c / "ARC" / "OUT");
    FUZZ_CHECK(out.size() == 1);
    FUZZ_CHECK(fuzz::Scratch::Read(c / "ARC" / "OUT" / *out.begin()) == archive);
    fs::remove(source_host);
  }

  if (command.find('\0') == std::string::npos) {
    archiver.Run(envelopes::kArchiverUnpackOrdinal, command.c_str());
    archiver.Run(envelopes::kArchiverPackOrdinal, command.c_str());
    Tidy(c, keep);
  }
  return 0;
}
