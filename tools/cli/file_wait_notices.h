// What the client is waiting for. The library tries a post-office file that another
// workstation holds again, ten times about a second apart; on a terminal the client says
// so ("MAIL.BOX is in use by another workstation, try 3 of 10"), else it stays quiet
// (ULMEX_SHOW_WAITS=1 says it anyway, =0 never).
#pragma once

namespace cli {

void SayFileWaits();

}  // namespace cli
