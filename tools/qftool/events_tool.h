// Game-event messages: written from event lists and read back as text, for fixtures,
// fuzz seeds and looking at recorded traffic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_events.h"

namespace qftool {

// A 32-bit number in decimal, hex (0x) or octal; false for anything else.
bool ParseInt32(const std::string& text, int32_t* value);

// One event from "TYPE:slot:code:param"; TYPE is a code number or its name (ACTION,
// iEndOfDose, ...). false with a message for anything else.
bool ParseEventText(const std::string& input, GameEvent* event, std::string* error);

// The message of these events, as the game sends it; forcedN >= 0 writes that n instead of
// 4 x events (a message that lies about its length).
std::vector<uint8_t> BuildEventsMessage(const std::vector<GameEvent>& events, int32_t forcedN = -1);

// The message as text: "n <n>" and one "TYPE slot code param" line per event it holds; false
// with a message when it cannot be a batch.
bool DescribeEventsMessage(const std::vector<uint8_t>& bytes, std::string* text,
                           std::string* error);

// The command line: qftool events write OUT [--n N] EVENT... | qftool events read FILE
int EventsCommand(int argc, char** argv);

}  // namespace qftool
