// The exit statuses of ulmex: each tells a class of outcome a script can act on.
#pragma once

namespace cli {

enum ExitStatus : int {
  kDone = 0,
  kNotDone = 1,         // the work was refused or not (all) done; the messages say what
  kUsage = 2,           // a wrong command line
  kNoLogOn = 3,         // the post office does not let the user on (password, expired or
                        // unknown user, or the user is logged on elsewhere)
  kPostOfficeAway = 4,  // the post office cannot be reached, or its configuration is damaged
  kNotSetUp = 5,        // the workstation has no usable mail configuration
};

}  // namespace cli
