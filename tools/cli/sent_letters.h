// The letters one command sent, each as the library's EMLM_SENT notice told it: the sent
// item written into the sender's box, with how each recipient was reached at that moment. A
// recipient who takes the letter at once has received it, not missed it.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ulmex/ulmex.h"

namespace cli {

class SentLetters {
 public:
  struct Delivery {
    std::string address;  // code page 866
    uint8_t state = 0;
  };
  struct Letter {
    std::vector<Delivery> deliveries;  // each recipient as the sent item holds it
    bool unknown_deliveries = false;   // delivered, but no sent item tells how
    bool any_delivered = false;
    std::optional<nlohmann::json> sent_item;  // as ulmex list --box sent --json shows it

    // "ADDRESS: how it was delivered\n" for each recipient. It asks the library whether an
    // address of no box names a removed user, so it is called after the send, not while the
    // library reports it.
    std::string DeliveryLines(uint16_t session) const;
  };

  // A letter the library reported sent, under a key of the caller's choice; returns it.
  const Letter& Add(int32_t key, const EMSENTNOTICE& notice);
  const Letter* Find(int32_t key) const;

 private:
  std::map<int32_t, Letter> letters_;
};

}  // namespace cli
