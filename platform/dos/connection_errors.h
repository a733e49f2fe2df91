// Private to platform/dos: the host errors that say a file server could not be reached or
// the connection to it dropped. dos_errors.cpp turns them into DOS error 15 (no such drive:
// it is not there now); the SMB drives also reconnect and report the outage on them.
#pragma once

namespace platform::dos {

bool is_connection_error(int host_errno);

}  // namespace platform::dos
