// Front-end and handshake messages between text and bytes (fixtures, fuzz seeds, looking at
// recorded traffic): the LobbyMessage of the room, the lobby and the high-score server, and the
// host's GameSettingsMsg.
//
// Text, one message per line:
//   lobby TYPE PARAM [TEXT...]     TYPE a code number or its name (LM_CHAT, ...)
//   settings FIELD=VALUE... [peer=SLOT:NAME]...
//   ack SLOT                       a client's acknowledgement of the settings
//   tables [length=N] [SCORE:LEVEL:NAME]...
//                                  the high-score server's LM_HS_TABLES: up to ten entries of
//                                  table C, then up to ten of D (the rest zeros); a name of 16
//                                  characters has no terminator; length=N cuts or pads the
//                                  748 bytes to N
// with the fields ammunition, chickens, speed, time, reserved, level, connection, clients and
// slot (0 when not given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qftool {

// The message of a text line; false with a message for anything else.
bool BuildNetMessage(const std::string& line, std::vector<uint8_t>* bytes, std::string* error);
// A message as its text line; what the game would not take is said on a "# " line after it.
bool DescribeNetMessage(const std::vector<uint8_t>& bytes, std::string* text, std::string* error);

// The command line: qftool netmsg write OUT WORD... | qftool netmsg read FILE
int NetMsgCommand(int argc, char** argv);

}  // namespace qftool
