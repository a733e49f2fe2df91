// How the client shows envelopes: one line each, or a JSON object with every field of the
// record (texts as UTF-8, stamps as ISO date-times).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ulmex/ulmex.h"

namespace cli {

// entry position, date, sender, subject, files
std::string EnvelopeLine(const EMENVELOPE& envelope);
// The envelope's JSON object as text, laid out as inside a document at this depth (1 for an
// element of a top-level array): what a listing prints without building a document.
std::string EnvelopeJsonText(const EMENVELOPE& envelope, int depth = 0);
nlohmann::json EnvelopeJson(const EMENVELOPE& envelope);

}  // namespace cli
