// is99.cnf as the post office holds it, read from the file as a workstation's start reads
// it. What the reader took in, written out again, reads back the same, wherever the written
// lines fit the reader's 99-character line buffer (the writer's callers keep MAILDIR short).
#include <filesystem>

#include "fuzz_support.h"
#include "formats/is99_cnf.h"
#include "ulmex/core/mail_config.h"

namespace {

using ulmex::Is99Config;

bool Same(const Is99Config& a, const Is99Config& b) {
  if (a.node_id != b.node_id || a.mail_dir != b.mail_dir || a.days_to_keep != b.days_to_keep ||
      a.connected != b.connected || a.has_node_id != b.has_node_id || a.has_mail_dir != b.has_mail_dir ||
      a.remote.size() != b.remote.size())
    return false;
  for (size_t i = 0; i < a.remote.size(); ++i)
    if (a.remote[i].node != b.remote[i].node || a.remote[i].gateway != b.remote[i].gateway) return false;
  return true;
}

// A node the writer can put on a line: three characters, none of them ending the line.
bool WritableNode(const std::string& node) { return node.size() == 3 && node.find('\n') == std::string::npos; }

bool Writable(const Is99Config& c) {
  if (!c.has_node_id || !c.has_mail_dir || !WritableNode(c.node_id)) return false;
  if (sizeof("MAILDIR=") - 1 + c.mail_dir.size() + 1 > 99) return false;
  for (const auto& node : c.connected)
    if (!WritableNode(node)) return false;
  for (const auto& remote : c.remote)
    if (!WritableNode(remote.node)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = fuzz::Scratch::Get();
  static const bool made = std::filesystem::create_directories(scratch.c() / "PO") || true;
  (void)made;
  const std::string text = fuzz::Bytes(data, size);
  const Is99Config config = ulmex::ParseIs99Cnf(text, 'C');
  FUZZ_CHECK(config.mail_dir.size() < Is99Config::kMailDirSize);
  FUZZ_CHECK(config.connected.size() <= Is99Config::kMaxNodes && config.remote.size() <= Is99Config::kMaxNodes);
  for (const auto& remote : config.remote) FUZZ_CHECK(remote.gateway < config.connected.size());

  if (Writable(config)) {
    const Is99Config back = ulmex::ParseIs99Cnf(ulmex::FormatIs99Cnf(config), 'C');
    FUZZ_CHECK(Same(config, back));
  }

  // Through the file, in text mode: the same, for a text without CR or end-of-file marks.
  fuzz::Scratch::Write(scratch.c() / "PO" / "is99.cnf", text);
  ulmex::MailConfig read("C:\\PO\\is99.cnf");
  if (text.find_first_of("\r\x1a") == std::string::npos) FUZZ_CHECK(Same(ulmex::ThePostOfficeConfig(), config));
  FUZZ_CHECK(ulmex::MailConfigStatus() != ulmex::kMailConfigNotOpened);
  return 0;
}
