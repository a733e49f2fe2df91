// The session table: 15 slots numbered 1..15, taken in order and never given out twice
// during one load of the library, so a handle stays meaningful to every client.
// The lookups act on the first slot among 1..slots used whose handle equals the argument
// and write no debug line.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kSessionSlots = 15;

// Takes the next slot for a new session; 0 when all 15 starts of this load are used. The
// receive directory (or null) is copied; a copy of 4 or more characters loses one trailing
// "\" or "/" (C:\MAIL\ becomes C:\MAIL, the root C:\ stays).
uint16_t TakeSessionSlot(platform::HWND window, uint16_t user_type, const char* receive_dir);
// Ends the session held by a slot (handle -1, window 0, directory freed); false when no
// slot holds the handle.
bool EndSession(uint16_t session);

uint16_t SessionExists(uint16_t session);
platform::HWND SessionWindow(uint16_t session);
uint16_t SessionUserType(uint16_t session);
uint16_t SessionConnectionType(uint16_t session);
uint16_t SetSessionConnectionType(uint16_t session, uint16_t value);
// Slots whose connection type is not 0, stopped slots included.
uint16_t CountConnectedSessions();
// The slot's receive directory, or null; valid until the session is stopped.
const char* SessionReceiveDirectory(uint16_t session);

// Slots taken since the library was loaded.
int16_t SessionSlotsUsed();
// Empties the table (a fresh load of the library).
void ResetSessionTable();
