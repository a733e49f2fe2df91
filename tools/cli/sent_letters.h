// The letters one command sent, each as the library's EMLM_SENT notice told it: the sent
// item written into the sender's box, with how each recipient was reached at that moment. A
// recipient who takes the letter at once has received it, not missed it.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ulmex/ulmex.h"

namespace cli {

class SentLetters {
 public:
  struct Letter {
    std::string delivery_lines;  // "ADDRESS: how it was delivered\n" for each recipient
    bool any_delivered = false;
    std::optional<nlohmann::json> sent_item;  // as ulmex list --box sent --json shows it
  };

  // A letter the library reported sent, under a key of the caller's choice; returns it.
  const Letter& Add(int32_t key, const EMSENTNOTICE& notice);
  const Letter* Find(int32_t key) const;

 private:
  std::map<int32_t, Letter> letters_;
};

}  // namespace cli
