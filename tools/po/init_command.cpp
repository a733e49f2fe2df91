// ulmex-po init DIR --node AAA [--connect BBB ...] [--remote CCC:BBB ...]
#include <cstdio>
#include <filesystem>
#include <set>

#include "tools/common/command_line.h"
#include "tools/po/commands.h"
#include "tools/po/dos_file_access.h"
#include "tools/po/drive_mapping.h"
#include "tools/po/post_office_layout.h"
#include "tools/po/server_directories.h"
#include "tools/po/registry_table.h"
#include "tools/common/mail_domain.h"
#include "formats/counter_codecs.h"

namespace po {
namespace {

// Every node name, whether own, connected or remote, must be distinct. seen starts with the own
// node, so connecting to itself throws.
ulmex::Is99Config ConfigFrom(const tools::CommandLine& line) {
  ulmex::Is99Config config;
  config.node_id = CheckedNodeName(line.required("--node"));
  config.has_node_id = config.has_mail_dir = true;
  std::set<std::string> seen = {config.node_id};
  for (const std::string& node : line.values("--connect")) {
    config.connected.push_back(CheckedNodeName(node));
    if (!seen.insert(config.connected.back()).second) throw ToolError("node named twice: " + node);
  }
  for (const std::string& remote : line.values("--remote")) {
    const auto colon = remote.find(':');
    if (colon == std::string::npos) throw tools::UsageError("--remote takes NODE:GATEWAY, not " + remote);
    // The gateway is stored as its index among the connected nodes: --connect B1 --connect B2
    // --remote C:B2 gives gateway 1.
    ulmex::RemoteNode node{CheckedNodeName(remote.substr(0, colon)), 0};
    const std::string gateway = CheckedNodeName(remote.substr(colon + 1));
    if (!seen.insert(node.node).second) throw ToolError("node named twice: " + node.node);
    size_t index = 0;
    while (index < config.connected.size() && config.connected[index] != gateway) ++index;
    if (index == config.connected.size())
      throw ToolError("the gateway of " + node.node + " must be a connected node (--connect " + gateway + ")");
    node.gateway = static_cast<uint16_t>(index);
    config.remote.push_back(node);
  }
  return config;
}

std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace

// Options and the domain are checked before anything is created, so bad options leave no directory
// behind.
int RunInit(const Args& args) {
  const tools::CommandLine line(args, {.with_value = {"--node", "--connect", "--remote", "--domain"},
                                       .flags = {},
                                       .repeatable = {"--connect", "--remote"}});
  line.expect_operands(1, "one post-office directory");
  ulmex::Is99Config config = ConfigFrom(line);
  const std::optional<std::string> domain = line.value("--domain") ? std::optional(CheckedDomain(*line.value("--domain"))) : std::nullopt;
  const std::filesystem::path dir = line.operands()[0];
  if (IsServerUrl(dir.string())) {
    CreateServerDirectories(NormalizedServerUrl(dir.string()));
  } else {
    std::filesystem::create_directories(dir);
  }

  PostOfficePaths paths;
  paths.cnf_dir = DosPathOf(dir);
  // A drive root such as "F:\" loses its backslash, so the joins below give "F:\MAIL" and not
  // "F:\\MAIL".
  if (paths.cnf_dir.size() == 3) paths.cnf_dir.pop_back();
  // Only is99.cnf counts as an existing post office. After a run cut off earlier, the first
  // CreateDosFile throws on the file left behind, because it refuses existing files.
  if (DosExists(paths.is99_cnf())) throw ToolError("a post office exists already in " + dir.string());
  paths.mail_dir = paths.cnf_dir + "\\MAIL";
  config.mail_dir = paths.mail_dir;
  // The workstations name a user's presence file MAILDIR\NAME.LOC in at most 79 characters.
  constexpr size_t kMailDirMax = 79 - sizeof("\\1234567.LOC") + 1;
  if (config.mail_dir.size() > kMailDirMax)
    throw ToolError("MAILDIR " + config.mail_dir + " would be longer than the workstations' " + std::to_string(kMailDirMax) +
                    " characters; choose a shorter directory name");

  EnsureDosDirectory(paths.mail_dir);
  EnsureDosDirectory(paths.stored_files());
  // Empty boxes for MAIL.BOX, broadcasts and each connected node. Remote nodes get none.
  CreateDosFile(paths.mail_box(), "");
  CreateDosFile(paths.box(kBroadcastName), "");
  for (const std::string& node : config.connected) CreateDosFile(paths.box(node), "");
  // date.rec holds an encoded empty stamp, and FILES.REC holds a count of zero files.
  const auto no_stamp = envelopes::EncodeDateRec({});
  CreateDosFile(DosJoin(paths.mail_dir, "date.rec"), Bytes(no_stamp.data(), no_stamp.size()));
  const auto no_file = envelopes::EncodeFilesRec(0);
  CreateDosFile(DosJoin(paths.mail_dir, "FILES.REC"), Bytes(no_file.data(), no_file.size()));
  CreateDosFile(paths.freg_dbf(), RegistryTable::EmptyTableBytes());
  if (domain) tools::WriteMailDomain(paths.cnf_dir, *domain);
  // is99.cnf last: its presence marks a finished post office.
  CreateDosTextFile(paths.is99_cnf(), ulmex::FormatIs99Cnf(config));

  std::printf("post office %s created: node %s, IsCnfDir %s, MAILDIR %s\n", dir.string().c_str(),
              config.node_id.c_str(), paths.cnf_dir.c_str(), paths.mail_dir.c_str());
  return 0;
}

}  // namespace po
