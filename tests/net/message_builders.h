// Game messages as a peer sends them, made with the game's own encoders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/game_events.h"
#include "net/game_messages.h"

namespace netmsg {

// Little-endian i32 words, as they stand.
inline std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t at = 0;
    for (int32_t w : words) {
        PutI32(out.data() + at, w);
        at += 4;
    }
    return out;
}

inline std::vector<uint8_t> Batch(const std::vector<GameEvent>& events) {
    std::vector<uint8_t> out(BatchBytes(static_cast<int>(events.size())));
    EncodeGameEventBatch(events.data(), static_cast<int>(events.size()), out.data(), out.size());
    return out;
}

inline std::vector<uint8_t> Status(int32_t code, int32_t status, int32_t stamp, int32_t slot) {
    const auto b = EncodeNetStatusMsg(NetStatusMsg{code, status, stamp, slot});
    return std::vector<uint8_t>(b.begin(), b.end());
}

}  // namespace netmsg
