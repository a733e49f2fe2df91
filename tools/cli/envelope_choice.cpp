/*
 * Turns a command line into the envelopes it names and fetches them: RequestedEnvelopes parses the
 * choice, Open starts the session and logs on where the box needs it, and ChooseEnvelopes lists
 * the box and keeps only the chosen envelopes. Numbers typed by the user refer to the box's last
 * saved listing, so ChooseEnvelopes renumbers the current box against that listing before
 * matching.
 */
#include "tools/cli/envelope_choice.h"

#include <climits>
#include <cstdio>
#include <unordered_map>

#include "tools/cli/box_names.h"
#include "tools/cli/commands.h"
#include "tools/cli/envelope_numbers.h"
#include "tools/cli/library_messages.h"

namespace cli {
namespace {

// A whole decimal number from `lowest` to `highest`, or nothing.
std::optional<long> WholeNumber(const std::string& text, long lowest, long highest) {
  // Digits only and at most ten of them, so signs and spaces fail; "007" passes as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return std::nullopt;
  const long value = std::stol(text);
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

}  // namespace

EnvelopeRequest RequestedEnvelopes(const tools::CommandLine& line, bool allow_all) {
  EnvelopeRequest request;
  request.box = line.value("--box").value_or("own");
  request.box_kind = BoxKind(request.box);
  // --all counts only where the command allows it; elsewhere the flag plays no part in the choice.
  request.all = allow_all && line.flag("--all");
  const std::optional<std::string> position = line.value(kPositionOption);
  const std::optional<std::string> entry = line.value(kEntryOption);
  if (line.operands().size() > 1) throw tools::UsageError("give one envelope number, not " + line.operands()[1]);
  const bool numbered = !line.operands().empty();
  // Exactly one way of choosing must be given: "3 --all" counts two ways and is a usage error, and
  // giving none counts zero.
  const int ways = (numbered ? 1 : 0) + (position ? 1 : 0) + (entry ? 1 : 0) + (request.all ? 1 : 0);
  const std::string choices = allow_all ? "NUMBER, --position POS or --all" : "NUMBER or --position POS";
  if (ways != 1) throw tools::UsageError("give one of " + choices);
  if (numbered) {
    const std::string& text = line.operands().front();
    // Numbers start at 1, so "0" is rejected; positions below start at 0.
    const auto number = WholeNumber(text, 1, INT_MAX);
    if (!number) throw tools::UsageError("NUMBER is an envelope's number as ulmex list prints it (1, 2, 3 ...), not " + text);
    request.number = static_cast<int>(*number);
  }
  if (position || entry) {
    const std::string& text = position ? *position : *entry;
    const auto value = WholeNumber(text, 0, INT32_MAX);
    if (!value)
      throw tools::UsageError(std::string(position ? kPositionOption : kEntryOption) +
                              " takes an entry position as ulmex list --json gives it (entryPosition), not " + text);
    request.position = static_cast<int32_t>(*value);
  }
  return request;
}

int Open(ClientSession& session, uint16_t box_kind, const char* receive_directory) {
  if (!session.Start(receive_directory)) return StartFailed();
  // Boxes that IsPostOfficeBox does not claim skip Connect, so a refused log-on cannot stop them.
  if (IsPostOfficeBox(box_kind) && !session.Connect()) return LogOnRefused();
  return kDone;
}

int ChooseEnvelopes(ClientSession& session, const EnvelopeRequest& request, std::vector<ChosenEnvelope>& chosen) {
  // The numbers are those of the last listing; envelopes that came since follow them.
  std::vector<ListedIdentity> kept_listing;
  const KeptListing state = LoadListing(request.box, kept_listing);
  const std::string relist = "run ulmex list" + (request.box == "own" ? std::string() : " --box " + request.box);
  // A number of a listing that cannot be read could name another envelope than the one shown.
  if (state == KeptListing::kDamaged && request.number)
    return Fail("the last listing of the " + request.box + " box cannot be read, so its numbers are unknown: " + relist +
                " again");
  // A damaged listing with --position or --all is treated as no listing at all: numbers then
  // follow the current order.
  const std::vector<ListedIdentity>* kept = state == KeptListing::kKept ? &kept_listing : nullptr;
  const int kept_count = kept ? static_cast<int>(kept->size()) : 0;
  std::unordered_map<int32_t, int> kept_at;  // entry position -> number
  // Each kept entry position maps to its 1-based number in the saved listing.
  for (int i = 0; i < kept_count; ++i) kept_at.emplace((*kept)[static_cast<size_t>(i)].entry_position, i + 1);
  std::vector<ListedIdentity> now;  // the box as it is listed now
  EntryKinds kinds(request.box_kind);
  int newcomers = 0;
  std::vector<ClientSession::OwnedEnvelope> envelopes;
  std::vector<ListedAs> listed;
  // Only the chosen envelopes are kept while a large box is read.
  const bool read = session.Collect(request.box_kind, envelopes, [&](const EMENVELOPE& envelope) {
    const ListedIdentity identity = ListedIdentity::Of(envelope);
    now.push_back(identity);
    ListedAs as{0, kinds.Next(envelope)};
    if (kept) {
      const auto at = kept_at.find(identity.entry_position);
      const bool same = at != kept_at.end() && (*kept)[static_cast<size_t>(at->second - 1)] == identity;
      // An envelope keeps its old number only if the identity at its entry position matches;
      // anything else is numbered after the listing: with 3 kept and two new envelopes, those
      // become 4 and 5.
      as.number = same ? at->second : kept_count + ++newcomers;
    } else {
      as.number = static_cast<int>(now.size());
    }
    // Only one way was chosen, so at most one of the following assignments applies; with --all
    // every envelope is kept.
    bool keep = request.all;
    if (request.position) keep = envelope.entryPosition == *request.position;
    // A number beyond the kept listing was never shown: it names nothing.
    if (request.number) keep = as.number == *request.number && (!kept || *request.number <= kept_count);
    if (keep) listed.push_back(as);
    return keep;
  });
  if (!read) return Fail("the " + request.box + " box could not be read");
  // envelopes and listed line up, since the filter pushes to listed exactly when it keeps an
  // envelope, in listing order.
  for (size_t i = 0; i < envelopes.size(); ++i) chosen.push_back({std::move(envelopes[i]), listed[i]});
  // --all succeeds even on an empty box.
  if (!chosen.empty() || request.all) {
    // A number typed without a listing before fixes the numbers from now on.
    std::string ignored;
    if (request.number && !kept) SaveListing(request.box, now, ignored);
    return kDone;
  }
  // Reached only when nothing was chosen; the remaining cases give distinct messages for a
  // position, a number without a listing, a number past the listing, and a listed envelope gone
  // since.
  if (request.position)
    return Fail("no envelope at entry position " + std::to_string(*request.position) + " of the " + request.box + " box");
  const std::string number = std::to_string(*request.number);
  if (!kept)
    return Fail("there is no envelope " + number + " in the " + request.box + " box: it holds " +
                std::to_string(now.size()));
  if (*request.number > kept_count)
    return Fail("there is no envelope " + number + " in the " + request.box + " box as last listed (it showed " +
                std::to_string(kept_count) + "); " + relist + " to see the box now");
  return Fail("envelope " + number + " of the " + request.box +
              " box as last listed is no longer there (received, deleted or moved since); " + relist +
              " to see the box now");
}

}  // namespace cli
