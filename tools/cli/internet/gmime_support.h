// GMime objects held by the code that made them: each reference is released with its holder.
#pragma once

#include <gmime/gmime.h>

#include <memory>

namespace cli::internet {

// GMime set up once per process (idempotent).
void UseGMime();

struct GObjectRelease {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectRelease>;

struct FormatOptionsRelease {
  void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};
using FormatOptions = std::unique_ptr<GMimeFormatOptions, FormatOptionsRelease>;

}  // namespace cli::internet
