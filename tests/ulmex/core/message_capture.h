// Answers every message the library shows with "Ok" and keeps caption and text, whether it
// comes through the library's own dialog 7500 or through the platform's message box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/automation.h"

struct ShownMessage {
  std::string caption, text;  // 1251; line breaks as "\n"
};

class MessageCapture {
 public:
  // on_shown runs while the message is open (before it is answered).
  explicit MessageCapture(std::function<void(ShownMessage&)> on_shown = {}) : on_shown_(std::move(on_shown)) {
    namespace automation = platform::automation;
    library_box_ = automation::on(automation::dialog(7500), [this](automation::Dialog& d) {
      Keep(d.info().caption, d.text(12));
      d.click(1);
    });
    platform_box_ = automation::on(automation::message_box(""), [this](automation::Dialog& d) {
      Keep(d.info().caption, d.info().text);
      d.enter();
    });
  }
  std::vector<ShownMessage> shown;

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ShownMessage& m : shown) out.push_back(m.text);
    return out;
  }

 private:
  void Keep(std::string caption, std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    shown.push_back({caption, text});
    if (on_shown_) on_shown_(shown.back());
  }

  std::function<void(ShownMessage&)> on_shown_;
  platform::automation::Registration library_box_, platform_box_;
};
