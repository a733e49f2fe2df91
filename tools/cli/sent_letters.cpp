/*
 * Records how each letter of one command was delivered, as the sent notice reports it, and renders
 * those records as lines for the user. Add fills a map entry under the caller's key, and Find
 * returns a pointer to it. DeliveryLines runs after the send, because naming an undelivered
 * address may ask the library about it through the session handle.
 */
#include "tools/cli/sent_letters.h"

#include "tools/cli/envelope_output.h"
#include "tools/common/json_text.h"
#include "ulmex/mail_names.h"

namespace cli {
namespace {

std::string DeliveryWords(uint16_t session, const std::string& address, uint8_t state) {
  switch (state) {
    case EML_DELIVERY_NONE:
      // A removed user keeps a box, but gets no letters.
      if (!address.empty() && EMLMailNameState(session, address.c_str()) == EML_NAME_REMOVED)
        return "not delivered: the user was removed from the post office";
      return "not delivered: no box for this address";
    case EML_DELIVERY_BOX: return "delivered into the box";
    case EML_DELIVERY_NODE: return "handed to its node";
    case EML_DELIVERY_RECEIVED: return "delivered, and received already";
    case EML_DELIVERY_DELETED: return "delivered, and deleted by the recipient already";
    case EML_DELIVERY_FINAL: return "delivered";
    // States without a name show their number; state 9 gives "delivered (state 9)".
    default: return "delivered (state " + std::to_string(state) + ")";
  }
}

// Every state except NONE counts as delivered, unknown numbers included.
bool Delivered(uint8_t state) { return state != EML_DELIVERY_NONE; }

}  // namespace

const SentLetters::Letter& SentLetters::Add(int32_t key, const EMSENTNOTICE& notice) {
  // operator[] reuses an existing entry, so adding twice under one key appends the deliveries
  // again and replaces sent_item.
  Letter& letter = letters_[key];
  const EMENVELOPE* item = notice.sentItem;
  if (item == nullptr) {
    // Delivered, but the sender's box did not take its sent item: how each recipient was
    // reached is not known here.
    letter.any_delivered = true;
    letter.unknown_deliveries = true;
    return letter;
  }
  // Null recipients leave the list empty, so any_delivered keeps its value (false on a new entry).
  for (int i = 0; item->recipients != nullptr && i < item->recipients->count; ++i) {
    const EMADDRESSITEM& to = *item->recipients->items[i];
    letter.any_delivered = letter.any_delivered || Delivered(to.state);
    letter.deliveries.push_back({to.address ? to.address : "", to.state});
  }
  letter.sent_item = EnvelopeJson(*item);
  return letter;
}

std::string SentLetters::Letter::DeliveryLines(uint16_t session) const {
  // This message replaces any deliveries the entry may hold.
  if (unknown_deliveries)
    return "sent; the sent item could not be written into your box, so how each recipient was reached is not known\n";
  std::string lines;
  for (const Delivery& to : deliveries)
    lines += tools::DosText(to.address) + ": " + DeliveryWords(session, to.address, to.state) + "\n";
  return lines;
}

const SentLetters::Letter* SentLetters::Find(int32_t key) const {
  auto found = letters_.find(key);
  // The pointer stays valid across later Adds, because std::map keeps its nodes in place.
  return found == letters_.end() ? nullptr : &found->second;
}

}  // namespace cli
