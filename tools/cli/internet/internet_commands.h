// The commands that join the post office and Internet mail.
#pragma once

#include <string>
#include <vector>

namespace cli::internet {

using Args = std::vector<std::string>;

// ulmex receive --maildir DIR [--box BOX] (NUMBER | --position POS | --all)
int ReceiveIntoMaildir(const Args& args);
// Whether a receive command line asks for a Maildir.
bool AsksForMaildir(const Args& args);
// ulmex sendmail [-t] [-i] [-f ADDR] [-F NAME] [ADDR ...]   (the message on standard input)
int Sendmail(const Args& args);
// The same for a program started under the name sendmail: a usage error is EX_USAGE.
int RunAsSendmail(const Args& args);
// ulmex deliver USER   (one message on standard input)
int Deliver(const Args& args);
// ulmex gateway [--once] --settings FILE
int Gateway(const Args& args);

extern const char* const kSendmailHelp;
extern const char* const kDeliverHelp;
extern const char* const kGatewayHelp;

}  // namespace cli::internet
