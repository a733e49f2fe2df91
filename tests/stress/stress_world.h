// The scene of the stress test, made by the real tools: a post office of node AAA (made by
// ulmex-po init) with the connected node BBB and its node box, and N users, each with a
// workstation of its own (ulmex-po user add, ulmex-po workstation). Machine roots and the
// workstations' directories have blanks in their paths; some user names are lower case
// and as long as a user name may be.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/post_office.h"

namespace stress {

struct StressWorkstation {
  int index = 0;
  std::string user;  // as given to the tools (maybe lower case)
  std::string password;
  std::string address;   // as the others write it in --to (NAME.AAA, case as given)
  std::string box_name;  // NAME upper case: the file NAME.BOX
  std::filesystem::path machine_root, local_mail, outbox, inbox, scratch, journal;
};

class StressWorld {
 public:
  // Throws std::runtime_error with the tool's message when a step fails. With a server, the
  // post office lies in directory "po" of its share (`share_url`, `share_dir` on this host)
  // and the tools reach it as smb://...; otherwise it is a local directory.
  explicit StressWorld(int workstations, const std::string& share_url = "", const std::filesystem::path& share_dir = {});

  const std::filesystem::path& root() const { return dir_.path(); }
  // The post office's directory on this host (what the audit reads).
  std::filesystem::path post_office() const { return share_dir_.empty() ? root() / "po" : share_dir_ / "po"; }
  // The post office's directory as the tools are given it.
  std::string post_office_arg() const { return share_url_.empty() ? post_office().string() : share_url_ + "/po"; }
  std::filesystem::path mail_dir() const { return post_office() / "MAIL"; }
  std::filesystem::path admin_root() const { return root() / "admin machine"; }
  const std::vector<StressWorkstation>& workstations() const { return workstations_; }
  // A user of the connected node: letters to it land in BBB.BOX.
  static constexpr const char* kRemoteAddress = "SMIRNOV.BBB";
  static constexpr const char* kNode = "AAA";
  static constexpr const char* kRemoteNode = "BBB";

 private:
  fixtures::TempDir dir_;
  std::string share_url_;
  std::filesystem::path share_dir_;
  std::vector<StressWorkstation> workstations_;
};

}  // namespace stress
