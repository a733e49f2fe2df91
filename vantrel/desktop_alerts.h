// What a desktop user expects beside the panel: a tray icon with the panel's menu items and
// the count of waiting envelopes, and a desktop notification when new envelopes arrive.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

void StartDesktopAlerts();
void StopDesktopAlerts();
// The count of waiting envelopes after a poll.
void ShowWaitingCount(int count);
// A notification naming the first new envelopes (sender and subject, 1251 text).
struct Arrival {
  std::string sender;
  std::string subject;
};
void NotifyArrivals(const std::vector<Arrival>& arrivals);
// A command chosen from the tray menu (sent to the main window); ignored when unknown.
void OnTrayCommand(int command);

}  // namespace vantrel
