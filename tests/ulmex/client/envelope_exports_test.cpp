// The envelope exports are reachable by their export names (case ignored) and ordinals, as
// clients that load the library by name bind them.
#include <gtest/gtest.h>

#include "platform/module.h"
#include "ulmex/ulmex.h"

namespace {

template <typename F>
platform::FARPROC Address(F* function) {
  return reinterpret_cast<platform::FARPROC>(reinterpret_cast<void (*)()>(function));
}

TEST(EnvelopeExports, BoundByNameAndOrdinal) {
  const platform::HINSTANCE library = platform::LoadLibrary("ulmex.dll");
  ASSERT_GE(library, 32u);
  struct Row {
    const char* name;
    uintptr_t ordinal;
    platform::FARPROC address;
  };
  const Row rows[] = {
      {"EMLGetEnvelopeHeader", 24, Address(EMLGetEnvelopeHeader)},
      {"emlfreeenvelope", 25, Address(EMLFREEENVELOPE)},
      {"@FREEFILEITEMARRAY$QN15EMFILEITEMARRAY", 6, Address(FREEFILEITEMARRAY)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::GetProcAddress(library, row.name), row.address) << row.name;
    EXPECT_EQ(platform::GetProcAddress(library, reinterpret_cast<platform::LPCSTR>(row.ordinal)), row.address)
        << row.ordinal;
  }
  platform::FreeLibrary(library);
}

}  // namespace
