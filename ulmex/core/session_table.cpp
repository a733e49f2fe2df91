/*
 * Sessions live in a fixed array of 15 slots indexed 1..15: TakeSessionSlot fills the next unused
 * index and makes that index the handle, and EndSession only marks a slot stopped, so a slot is
 * never handed out again until ResetSessionTable empties the table. Every lookup and setter goes
 * through FindSlot, which scans the slots taken so far for a live handle; a stopped or free slot
 * answers as absent.
 */
#include "ulmex/core/session_table.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct SessionSlot {
  int16_t handle = 0;  // the slot number while live, -1 once stopped, 0 while free
  platform::HWND window = 0;
  uint16_t user_type = 0;
  uint16_t connection_type = 0;
  std::optional<std::string> receive_dir;
};

// Index 0 is unused: slots are numbered from 1.
std::array<SessionSlot, kSessionSlots + 1> g_slots;
// Both the count of slots taken and the highest index in use, since slots are taken in order.
int16_t g_slots_used = 0;

// Only handles 1..15 name a session; in particular a 16-bit -1 never matches the -1 that
// marks a stopped slot.
SessionSlot* FindSlot(uint16_t session) {
  if (session < 1 || session > kSessionSlots) return nullptr;
  for (int16_t i = 1; i <= g_slots_used; ++i) {
    // A free slot holds 0 and a stopped one -1, neither of which is in 1..15, so only live slots
    // match.
    if (g_slots[i].handle == static_cast<int16_t>(session)) return &g_slots[i];
  }
  return nullptr;
}

}  // namespace

uint16_t TakeSessionSlot(platform::HWND window, uint16_t user_type, const char* receive_dir) {
  // Refuses once all 15 are used: with 15 taken, 15 + 1 >= 16 gives 0.
  if (g_slots_used + 1 >= kSessionSlots + 1) return 0;
  ++g_slots_used;
  SessionSlot& slot = g_slots[g_slots_used];
  slot.handle = g_slots_used;
  slot.window = window;
  slot.user_type = user_type;
  slot.connection_type = 0;
  slot.receive_dir.reset();
  if (receive_dir != nullptr) {
    std::string dir(receive_dir);
    if (dir.size() >= 4 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    slot.receive_dir = std::move(dir);
  }
  return static_cast<uint16_t>(g_slots_used);
}

bool EndSession(uint16_t session) {
  SessionSlot* slot = FindSlot(session);
  if (slot == nullptr) return false;
  // The slot stays counted in g_slots_used, so its number is not given out again; its user and
  // connection types are kept.
  slot->handle = -1;
  slot->window = 0;
  slot->receive_dir.reset();
  return true;
}

uint16_t SessionExists(uint16_t session) { return FindSlot(session) != nullptr ? 1 : 0; }

platform::HWND SessionWindow(uint16_t session) {
  const SessionSlot* slot = FindSlot(session);
  return slot != nullptr ? slot->window : 0;
}

uint16_t SessionUserType(uint16_t session) {
  const SessionSlot* slot = FindSlot(session);
  return slot != nullptr ? slot->user_type : 0;
}

uint16_t SessionConnectionType(uint16_t session) {
  const SessionSlot* slot = FindSlot(session);
  return slot != nullptr ? slot->connection_type : 0;
}

uint16_t SetSessionConnectionType(uint16_t session, uint16_t value) {
  SessionSlot* slot = FindSlot(session);
  if (slot == nullptr) return 0;
  slot->connection_type = value;
  return 1;
}

uint16_t CountConnectedSessions() {
  uint16_t count = 0;
  for (int16_t i = 1; i <= g_slots_used; ++i) {
    if (g_slots[i].connection_type != 0) ++count;
  }
  return count;
}

const char* SessionReceiveDirectory(uint16_t session) {
  const SessionSlot* slot = FindSlot(session);
  return slot != nullptr && slot->receive_dir ? slot->receive_dir->c_str() : nullptr;
}

int16_t SessionSlotsUsed() { return g_slots_used; }

void ResetSessionTable() {
  // Value-initialisation returns every slot to its member defaults (handle 0, no directory).
  g_slots = {};
  g_slots_used = 0;
}
