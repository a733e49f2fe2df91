// Control and string numbers of the send-letter dialog (dialog 130).
#pragma once

namespace vantrel {

enum : int {
  kLetterSubject = 132,
  kLetterText = 133,
  kLetterAddress = 134,
  kLetterAddressLabel = 135,
  kLetterSubjectLabel = 136,
};

enum : unsigned {
  kStrBadAddress = 2000,         // "Неверный адрес"
  kStrEmptySubject = 2001,
  kStrLetterNotSent = 2002,      // caption of the reports that keep the dialog open
  kStrMailProgramRunning = 2003,
  kStrLibraryUnavailable = 2004,
  kStrTextFileFailed = 2005,
  kStrSendFailed = 2006,
  kStrSavedForLater = 2007,
  kStrSavedCaption = 2008,
};

}  // namespace vantrel
