// A log-on and log-off over the user's files in the post-office directory as other
// workstations and a cut-off earlier log-on may have left them: a stale presence file, the
// pending entries (.ADD), entries taken aside (.ADM), the merge journal (.ADJ) and the box.
// The input's first byte says which of these files exist; the parts after it, split at the
// separator, are their contents in that order.
// The log-on makes the user present and merges every pending entry into the box: the box
// only grows, ends with the .ADD entries, and without a journal is exactly the box, the
// entries aside and the .ADD entries one after another; nothing is left aside. The log-off
// deletes the presence file.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "ulmex/core/presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  const std::filesystem::path dir = scratch.c() / "PO" / "MAIL";
  static const bool made = std::filesystem::create_directories(dir) || true;
  (void)made;
  if (size == 0) return 0;
  const uint8_t present = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* suffixes[] = {".LOC", ".ADD", ".ADM", ".ADJ", ".BOX"};
  std::string contents[5];
  for (int i = 0; i < 5; ++i) {
    contents[i] = std::string(fuzz::TakePart(rest));
    const auto path = dir / (std::string("IVANOV") + suffixes[i]);
    if (present & (1u << i))
      fuzz::Scratch::Write(path, contents[i]);
    else
      fuzz::Scratch::Remove(path), contents[i].clear();
  }
  const std::string& add = contents[1];
  const std::string& aside = contents[2];
  const std::string& box = contents[4];
  const bool journal = present & (1u << 3);

  FUZZ_CHECK(ulmex::Mail_Enter("C:\\PO\\MAIL\\", "IVANOV", 1, 0, 0, "") == ulmex::kPresent);
  FUZZ_CHECK(ulmex::PresenceHeld());
  for (const char* left : {".ADD", ".ADM", ".ADJ"})
    FUZZ_CHECK(!std::filesystem::exists(dir / (std::string("IVANOV") + left)));
  const std::string merged = fuzz::Scratch::Read(dir / "IVANOV.BOX");
  FUZZ_CHECK(merged.compare(0, box.size(), box) == 0);
  FUZZ_CHECK(merged.size() >= box.size() + add.size() && merged.compare(merged.size() - add.size(), add.size(), add) == 0);
  if (!journal) FUZZ_CHECK(merged == box + aside + add);

  FUZZ_CHECK(ulmex::Mail_Exit() == 0);
  FUZZ_CHECK(!ulmex::PresenceHeld());
  FUZZ_CHECK(!std::filesystem::exists(dir / "IVANOV.LOC"));
  return 0;
}
