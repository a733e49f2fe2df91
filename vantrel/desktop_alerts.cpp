#include "vantrel/desktop_alerts.h"

namespace vantrel {

void StartDesktopAlerts() {}
void StopDesktopAlerts() {}
void ShowWaitingCount(int) {}
void NotifyArrivals(const std::vector<Arrival>&) {}
void OnTrayCommand(int) {}

}  // namespace vantrel
