// A machine root whose drive F is a share of a Samba server the test started, and a plain
// libsmbclient client beside the layer (as another operating system's workstation would be).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libsmbclient.h>

#include <cstring>
#include <memory>
#include <string>

#include "fixtures/machine_root.h"
#include "fixtures/samba_server.h"
#include "platform/dos_files.h"

// One server for the whole test program (starting smbd takes a while); every test gets a
// fresh directory on its share and a fresh machine root whose F: is that directory.
class SmbDriveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string why = fixtures::SambaServer::unavailable_reason();
    if (!why.empty()) return;
    server_ = new fixtures::SambaServer();
    if (!server_->start()) FAIL() << "smbd did not start: " << server_->error();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    const std::string why = fixtures::SambaServer::unavailable_reason();
    if (!why.empty()) GTEST_SKIP() << "no Samba server here: " << why;
    ASSERT_TRUE(server_ && server_->running()) << (server_ ? server_->error() : "");
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(server_->share_dir() + "/" + name);
    share_dir_ = server_->share_dir() + "/" + name;
    url_ = server_->url() + "/" + name;
    root_ = std::make_unique<MachineRoot>("[Drives]\nF = " + url_ + "\n");
  }
  void TearDown() override { root_.reset(); }

  // A file of the test's directory, written on the server's side.
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(share_dir_ + "/" + name, std::ios::binary) << content;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(share_dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  static fixtures::SambaServer* server_;
  std::string share_dir_, url_;
  std::unique_ptr<MachineRoot> root_;
};

inline fixtures::SambaServer* SmbDriveTest::server_ = nullptr;

// A client that speaks to the server through libsmbclient alone, as a guest.
class PlainSmbClient {
 public:
  PlainSmbClient() {
    ctx_ = smbc_new_context();
    smbc_setOptionDebugToStderr(ctx_, 1);
    smbc_setFunctionAuthData(ctx_, [](const char*, const char*, char*, int, char* user, int user_len, char* password,
                                      int) {
      std::strncpy(user, "guest", static_cast<size_t>(user_len));
      password[0] = '\0';
    });
    smbc_init_context(ctx_);
  }
  ~PlainSmbClient() {
    if (file_) smbc_getFunctionClose(ctx_)(ctx_, file_);
    smbc_free_context(ctx_, 1);
  }
  // Opens with flags (O_RDONLY, ...) and a DOS deny mode; the open stays held.
  bool hold(const std::string& url, int flags, smbc_share_mode mode) {
    smbc_setOptionOpenShareMode(ctx_, mode);
    file_ = smbc_getFunctionOpen(ctx_)(ctx_, url.c_str(), flags, 0666);
    return file_ != nullptr;
  }

 private:
  SMBCCTX* ctx_ = nullptr;
  SMBCFILE* file_ = nullptr;
};
