// The small message record of the LAN room, the lobby and the high-score server, and its type
// codes (the numbers travel).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct NetPlayer;
struct NetSession;

constexpr int kLobbyMessageTextSize = 260;
// Type byte, padding and the param word ahead of the text.
constexpr int kLobbyMessageHeaderBytes = 8;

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
    std::array<char, kLobbyMessageTextSize> text{};
};

// The record in memory; a received message longer than this is not a room message.
constexpr int kLobbyMessageBytes = kLobbyMessageHeaderBytes + kLobbyMessageTextSize;
// A text ends at its first 0, the message's end or this many characters.
constexpr int kLobbyMessageTextChars = kLobbyMessageTextSize - 1;

// The bytes a message is sent with: header, text and its terminator.
int LobbyMessageLength(const LobbyMessage& m);
// Little-endian, only the used part; the bytes written (LobbyMessageLength), or 0 when out is
// too small.
size_t EncodeLobbyMessage(const LobbyMessage& m, uint8_t* out, size_t size);
// False for fewer than the header's bytes or more than the record's; the text is copied up
// to its first 0, the message's end or kLobbyMessageTextChars, and always terminated.
bool DecodeLobbyMessage(const void* data, int size, LobbyMessage* out);
// A message of type and text (cut to kLobbyMessageTextChars).
LobbyMessage MakeLobbyMessage(uint8_t type, const char* text, int32_t param = 0);
// Sends it guaranteed without loopback; to null: the host's players or the client's server.
int SendLobbyMessage(NetSession& session, const LobbyMessage& m, NetPlayer* to);

// The join and login text: the version tag padded with blanks (or cut) to this many
// characters, then the language tag.
constexpr size_t kJoinTextVersionChars = 51;
void BuildJoinText(char* out, size_t size);

// The first thing every front-end session callback does: 1 when the message was LM_PING
// (answered at once with an empty LM_PONG to the sender) or LM_PONG, else 0.
int HandlePing(int event, int size, const void* data, NetPlayer* player, NetSession* session);
// The dialog slot a front-end session's user pointer names; -1 for anything else.
int SessionDialogSlot(const NetSession& session);
// The session's own player name as 8-bit text.
std::string SessionOwnName(const NetSession& session);

// Room traffic: a client sends to its server; a host only to the players that have joined the
// room (a connection that has not identified itself hears nothing of it).
int SendRoomMessage(NetSession& session, const LobbyMessage& m);

// A host sends the names of the players in the room and its own (LM_LIST_CLEAR, one LM_LIST_ENTRY
// each, LM_LIST_END) and shows them in list of the dialog in slot; 0, or -2 when not a host. Any
// thread: the rows are posted.
int SendPlayerList(NetSession& host, int slot, int list);
