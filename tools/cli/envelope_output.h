// How the client shows envelopes: one line each, or a JSON object with every field of the
// record (texts as UTF-8, stamps as ISO date-times).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ulmex/ulmex.h"

namespace cli {

// What a listing adds to an envelope: the number the user types for it, and the word that
// tells its kind of entry in boxes that hold more than one (envelope_numbers.h), or null.
struct ListedAs {
  int number = 0;
  const char* entry_kind = nullptr;
};

// "13.12.2026 11:50:34"
std::string StampLine(const uint8_t (&stamp)[6]);
// entry position, date, sender, subject, files
std::string EnvelopeLine(const EMENVELOPE& envelope);
// number, the kind of entry where the box tells kinds apart, date, sender, subject, files
std::string EnvelopeLine(const EMENVELOPE& envelope, const ListedAs& listed);
// The envelope's JSON object as text, laid out as inside a document at this depth (1 for an
// element of a top-level array): what a listing prints without building a document. With
// `listed`, also "number" and (where there is one) "entryKind". AppendEnvelopeJson adds it to
// the end of `out`.
void AppendEnvelopeJson(std::string& out, const EMENVELOPE& envelope, int depth, const ListedAs* listed);
std::string EnvelopeJsonText(const EMENVELOPE& envelope, int depth = 0, const ListedAs* listed = nullptr);
nlohmann::json EnvelopeJson(const EMENVELOPE& envelope, const ListedAs* listed = nullptr);

}  // namespace cli
