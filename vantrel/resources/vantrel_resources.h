// The notifier's resources: dialogs 141 (main panel), 101 (options) and 130 (send letter),
// accelerators 124, icons 1, 118, 119, banner bitmaps 1 and 2 and the string table (texts in
// UTF-8; the platform hands them out in code page 1251). One function per part, one file each.
#pragma once

#include <string>
#include <vector>

#include "platform/resources.h"

namespace vantrel {

// The whole table, gathered from the parts below.
const platform::ResourceTable& NotifierResources();

std::vector<platform::DialogTemplate> PanelDialogTemplates();       // 141
std::vector<platform::AcceleratorResource> PanelAccelerators();     // 124
std::vector<platform::DialogTemplate> OptionsDialogTemplates();     // 101
std::vector<platform::ImageResource> NotifierIcons();               // 1, 118, 119
std::vector<platform::ImageResource> BannerBitmaps();               // 1, 2 (339 x 32)
std::vector<platform::StringResource> NotifierStrings();            // 1000..1099
// The send-letter dialog's part (send_letter_resources.cpp).
std::vector<platform::DialogTemplate> SendLetterDialogTemplates();  // 130
std::vector<platform::StringResource> SendLetterStrings();          // 2000..2099

// String numbers of the notifier's texts.
enum : unsigned {
  kStrCaption = 1000,            // "Vantrel"
  kStrPolling = 1001,            // caption while a poll runs
  kStrUnknownUser = 1002,
  kStrNewDocuments = 1003,       // alert message and its caption
  kStrAttention = 1004,
  kStrError = 1005,
  kStrDosMailFailed = 1006,
  kStrDocFlowFailed = 1007,
  kStrAboutCaption = 1008,
  kStrAboutText = 1009,
  kStrMenuSendLetter = 1010,     // system-menu items
  kStrMenuPollNow = 1011,
  kStrMenuDocFlow = 1012,
  kStrMenuMail = 1013,
  kStrMenuAbout = 1014,
  kStrUserNamePrefix = 1015,     // options dialog
  kStrBadInterval = 1016,
  kStrBadIntervalCaption = 1017,
  kStrSoundFilter = 1018,
  kStrSoundTitle = 1019,
  kStrProgramFilter = 1020,
  kStrProgramTitle = 1021,
  kStrTrayWaiting = 1023,        // tray tool tip
  kStrNotifyTitle = 1024,        // desktop notification
  kStrTrayOpen = 1025,
  kStrTrayQuit = 1026,
  kStrNotifyMore = 1027,
  kStrMailFailed = 1028,         // a program that cannot start: which one, and where it is set
  kStrMailUnconfigured = 1029,
  kStrDocFlowUnset = 1030,
  kStrDocFlowHow = 1031,
  kStrDosMailHow = 1032,
  // 2000..2099: the send-letter dialog's texts (send_letter_resources.cpp).
};

// A text of the string table in code page 1251.
std::string LoadText(unsigned id);

}  // namespace vantrel
