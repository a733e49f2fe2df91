#include "tools/cli/sent_letters.h"

#include <algorithm>

#include "tools/cli/envelope_output.h"
#include "tools/common/json_text.h"
#include "ulmex/mail_names.h"

namespace cli {
namespace {

const char* DeliveryWords(uint16_t session, const EMADDRESSITEM& to) {
  switch (to.state) {
    case EML_DELIVERY_BOX: return "delivered into the box";
    case EML_DELIVERY_NODE: return "handed to its node";
    default:
      // A removed user keeps a box, but gets no letters.
      if (to.address != nullptr && EMLMailNameState(session, to.address) == EML_NAME_REMOVED)
        return "not delivered: the user was removed from the post office";
      return "not delivered: no box for this address";
  }
}

}  // namespace

void SentLetters::Add(int32_t key, const EMENVELOPE& sent_copy) {
  Letter& letter = letters_[key];
  std::copy(std::begin(sent_copy.stamp), std::end(sent_copy.stamp), letter.stamp.begin());
}

void SentLetters::FindDeliveries(ClientSession& session) {
  if (letters_.empty()) return;
  session.List(EML_BOX_SENT, [&](const EMENVELOPE& item) {
    for (auto& [key, letter] : letters_) {
      if (letter.sent_item || !std::equal(std::begin(item.stamp), std::end(item.stamp), letter.stamp.begin()))
        continue;
      for (int i = 0; item.recipients != nullptr && i < item.recipients->count; ++i) {
        const EMADDRESSITEM& to = *item.recipients->items[i];
        letter.any_delivered = letter.any_delivered || to.state == EML_DELIVERY_BOX || to.state == EML_DELIVERY_NODE;
        letter.delivery_lines +=
            tools::DosText(to.address ? to.address : "") + ": " + DeliveryWords(session.handle(), to) + "\n";
      }
      letter.sent_item = EnvelopeJson(item);
      return;
    }
  });
}

const SentLetters::Letter* SentLetters::Find(int32_t key) const {
  auto found = letters_.find(key);
  return found == letters_.end() ? nullptr : &found->second;
}

}  // namespace cli
