// Two clients of one workstation: the sending fixture's window, and a receiving window
// whose session has a receive directory and which records every EMLM_RECEIVED (with the
// bytes of the delivered files, read while the message is handled) and EMLM_STATE.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/ulmex/sending/sending_fixture.h"

namespace receiving_tests {

using namespace sending_tests;

struct Received {
  uint16_t boxKind = 0;
  uint8_t status = 0;
  std::vector<std::string> names;
  std::vector<std::string> stored;    // "" for an item without a stored file
  std::vector<uint8_t> flags;
  std::vector<std::string> contents;  // of the delivered file, when the stored file is a full path
};

// "Z:\tmp\x\y" -> "/tmp/x/y" (drive Z is the host's root in the test machine).
inline fs::path HostPath(const std::string& dos) {
  std::string path = dos.substr(2);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

inline std::vector<Received>& ReceivedMessages() {
  static std::vector<Received> messages;
  return messages;
}
inline std::vector<uint8_t>& StateMessages() {
  static std::vector<uint8_t> statuses;
  return statuses;
}
inline platform::LRESULT& ReceiveAnswer() {
  static platform::LRESULT answer = 1;
  return answer;
}
// Runs while the client handles EMLM_RECEIVED, after the files were read.
inline std::function<void()>& WhileReceived() {
  static std::function<void()> hook;
  return hook;
}

inline platform::LRESULT ReceiverProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wp,
                                      platform::LPARAM lp) {
  if (msg == EMLM_STATE) {
    StateMessages().push_back(reinterpret_cast<const EMENVELOPE*>(lp)->status);
    return 0;
  }
  if (msg != EMLM_RECEIVED) return ClientProc(hwnd, msg, wp, lp);
  const auto* envelope = reinterpret_cast<const EMENVELOPE*>(lp);
  Received got;
  got.boxKind = envelope->boxKind;
  got.status = envelope->status;
  for (int i = 0; envelope->files && i < envelope->files->count; ++i) {
    const EMFILEITEM* item = envelope->files->items[i];
    got.names.push_back(item->name ? item->name : "");
    const std::string stored = item->storedFile ? item->storedFile : "";
    got.stored.push_back(stored);
    got.flags.push_back(item->flags);
    got.contents.push_back(stored.size() > 2 && stored[1] == ':' ? ReadBytes(HostPath(stored)) : "");
  }
  ReceivedMessages().push_back(got);
  if (WhileReceived()) WhileReceived()();
  return ReceiveAnswer();
}

class ReceivingTest : public SendingTest {
 protected:
  void SetUp() override {
    SendingTest::SetUp();
    inbox_ = dirs_.root() / "inbox";
    fs::create_directories(inbox_);
    fixtures::CreateEmptyFile(post_ / "SIDOROV.BOX");
    platform::WNDCLASS wc{};
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "ReceivingClient";
    platform::RegisterClass(&wc);
    receiver_ = platform::CreateWindow("ReceivingClient", "receiver", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(receiver_, 0u);
    ReceivedMessages().clear();
    StateMessages().clear();
    ReceiveAnswer() = 1;
    WhileReceived() = nullptr;
  }
  void TearDown() override {
    platform::DestroyWindow(receiver_);
    SendingTest::TearDown();
  }

  // The receiving client's session, with the inbox as receive directory unless told not to.
  uint16_t Receiver(bool with_directory = true) {
    if (receiver_session_ == 0 || !with_directory)
      return receiver_session_ =
                 TakeSessionSlot(receiver_, 1, with_directory ? DosTestDirs::Dos(inbox_).c_str() : nullptr);
    return receiver_session_;
  }

  void SendAs(const std::string& user, EMENVELOPE* letter) {
    Configure(user);
    EXPECT_EQ(EMLSendEnvelope(SenderSession(), letter), 0);
    EMLFREEENVELOPE(letter);
  }

  // What `user` finds in a box (the envelopes are freed by the fixture).
  std::vector<EMENVELOPE*> List(const std::string& user, uint16_t box) {
    Configure(user);
    const size_t before = ListedEnvelopes().size();
    EXPECT_EQ(EMLGetEnvelopeHeader(SenderSession(), box, 0), 0);
    return {ListedEnvelopes().begin() + static_cast<std::ptrdiff_t>(before), ListedEnvelopes().end()};
  }

  std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string Source(const std::string& name) { return ReadBytes(dirs_.root() / "src" / name); }

  // Every file and directory below the test root with its bytes, but the counter files,
  // which every new stored file moves on.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dirs_.root())) {
      const std::string name = entry.path().filename().string();
      if (name == "FILES.REC" || name == "date.rec") continue;
      tree[fs::relative(entry.path(), dirs_.root()).string()] = entry.is_directory() ? "<dir>" : ReadBytes(entry.path());
    }
    return tree;
  }

  uint16_t SenderSession() {
    if (sender_session_ == 0) sender_session_ = Session(1);
    return sender_session_;
  }

  fs::path inbox_;
  platform::HWND receiver_ = 0;
  uint16_t receiver_session_ = 0;
  uint16_t sender_session_ = 0;
};

}  // namespace receiving_tests
