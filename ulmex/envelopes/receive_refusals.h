// Why a letter was not received, told to the user once as a message box: the receive
// otherwise ends with a bare failure, and the user cannot tell a damaged letter from one
// that another program of the workstation took first.
#pragma once

#include <string>

namespace envelopes {

enum class ReceiveRefusal {
  kUnsafeName,        // a file or stored-file name that would leave its directory, or a device name
  kDamagedArchive,    // a packed file that cannot be unpacked (damaged data, a wrong CRC, no such entry)
  kUnpacksTooLarge,   // a packed file that unpacks to more than ARCRATIO times the letter's size
  kStoredFileMissing, // a file of the letter is gone from the post office
  kTakenMeanwhile,    // another program received or deleted the letter first
};

// Shows the reason, naming the file (code page 866) where there is one.
void RefuseReceive(ReceiveRefusal reason, const std::string& file_name = {});

}  // namespace envelopes
