// ulmex gateway --settings FILE [--once]
#include "tools/cli/commands.h"
#include "tools/cli/internet/internet_commands.h"

namespace cli::internet {

const char* const kGatewayHelp = "usage: ulmex gateway --settings FILE [--once]\n";

int Gateway(const Args&) { return Fail("the gateway is not built yet"); }

}  // namespace cli::internet
