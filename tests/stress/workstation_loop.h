// One workstation process of the stress test: until its deadline it sends letters (to one
// to three of the post office's users, sometimes also to a user of the connected node,
// with packed and plain, small, long-named and Cyrillic-named files), lists its box and
// receives or deletes what it finds, each through the ulmex program, and keeps a journal
// of what it did and what the program answered.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "stress_world.h"

namespace stress {

struct LoopSettings {
  StressWorkstation workstation;
  std::vector<std::string> addresses;  // every local user's address
  int incarnation = 1;                 // how often this workstation was started in the round
  uint64_t seed = 0;
  std::chrono::steady_clock::time_point deadline;
  bool kill_commands = false;  // kill some ulmex programs midway (noted as "killed")
};

// Runs in the forked workstation process; returns at the deadline.
void RunWorkstationLoop(const LoopSettings& settings);

// After a round with kills, what the user of a workstation does next: one letter to the
// workstation's own user and one receive or delete of a letter of its box, uncut. The next
// send, receive and delete finish what the programs killed on the workstation left undone.
void RunSettling(const LoopSettings& settings);

// The token a letter carries in its subject and text ("W3-1-17"), found in a text; "" when none.
std::string FindToken(const std::string& text);

// The text a letter carries (UTF-8) and the bytes of the text file the recipient gets.
std::string LetterText(const std::string& token);
std::string LetterTextFile(const std::string& token);

}  // namespace stress
