// The small message record of the LAN room, the lobby and the high-score server, and its type
// codes (the numbers travel).
#pragma once

#include <array>
#include <cstdint>

constexpr int LobbyMessageTextSize = 260;
// Type byte, padding and the param word ahead of the text.
constexpr int LobbyMessageHeaderBytes = 8;

enum LobbyMessageType : uint8_t {
    LM_PONG = 0,
    LM_PING = 1,
    LM_CHAT = 2,
    LM_LIST_CLEAR = 3,
    LM_LIST_ENTRY = 4,
    LM_LIST_END = 5,
    LM_LIST_REQUEST = 6,
    LM_JOIN = 7,
    LM_START = 8,
    LM_HS_READY = 127,
    LM_LOGIN = 128,
    LM_HS_LOGIN = 129,
    LM_AFTER_LOGIN_2 = 130,
    LM_AFTER_LOGIN_1 = 131,
    LM_GAME_LIST_REQUEST = 132,
    LM_PROBE_HOST = 133,
    LM_GAME_LIST_END = 134,
    LM_FIREWALL = 135,
    LM_LIST_GAME = 136,
    LM_JOINED_GAME = 137,
    LM_PLAYER_REMOVE = 138,
    LM_PLAYER_ADD = 139,
    LM_PLAYER_ADD_BUSY = 140,
    LM_UNLIST_GAME = 141,
    LM_NOTICE = 142,
    LM_NOTICE_JOINED = 143,
    LM_NOTICE_LEFT = 144,
    LM_HS_SCORES = 150,
    LM_HS_TABLES = 151,
    LM_HS_DONE = 152,
    LM_HS_CHECKSUM = 153,
};

struct LobbyMessage {
    uint8_t type = LM_PONG;
    int32_t param = 0;
    std::array<char, LobbyMessageTextSize> text{};
};

// The bytes a message is sent with: header, text and its terminator.
int LobbyMessageLength(const LobbyMessage& m);
