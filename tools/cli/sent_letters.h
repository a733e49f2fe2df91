// The letters one command sent, found again among the sender's sent items: the central
// record behind a sent item tells how each recipient was reached.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/cli/client_session.h"

namespace cli {

class SentLetters {
 public:
  struct Letter {
    std::array<uint8_t, 6> stamp{};
    std::string delivery_lines;  // "ADDRESS: how it was delivered\n" for each recipient
    bool any_delivered = false;
    std::optional<nlohmann::json> sent_item;  // as ulmex list --box sent --json shows it
  };

  // A letter the library reported sent (the copy of its EMLM_SENT notice), under a key of
  // the caller's choice.
  void Add(int32_t key, const EMENVELOPE& sent_copy);
  // Reads the sent items once and fills in every letter's deliveries.
  void FindDeliveries(ClientSession& session);
  const Letter* Find(int32_t key) const;

 private:
  std::map<int32_t, Letter> letters_;
};

}  // namespace cli
