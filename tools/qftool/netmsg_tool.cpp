/*
 * Converts network messages between one line of text and their bytes, in both directions, and runs
 * the command that does so on files. BuildNetMessage picks a builder by the line's first word; the
 * builder checks the other words, fills a message and leaves the encoded bytes in the caller's
 * vector. DescribeNetMessage is given no type, so it tells the messages apart by size and leading
 * bytes, in an order that matters, and prints a line of the same kind with remarks after "# ".
 * Both report failure by returning false with a message, which NetMsgCommand turns into an exit
 * code.
 */
#include "qftool/netmsg_tool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>

#include "game/game_events.h"
#include "net/game_messages.h"
#include "net/hiscore_upload.h"
#include "net/lobby_message.h"
#include "net/settings_handshake.h"
#include "qftool/events_tool.h"
#include "qftool/pak_tool.h"
#include "sys/net.h"

namespace qftool {

namespace {

struct TypeName {
    int code;
    const char* name;
};

// Searched in both directions: BuildLobby finds a code by its name, LobbyTypeText a name by its
// code. A type without a row here can still be written and read as its plain number.
constexpr TypeName kLobbyTypes[] = {
    {LM_PONG, "LM_PONG"},
    {LM_PING, "LM_PING"},
    {LM_CHAT, "LM_CHAT"},
    {LM_LIST_CLEAR, "LM_LIST_CLEAR"},
    {LM_LIST_ENTRY, "LM_LIST_ENTRY"},
    {LM_LIST_END, "LM_LIST_END"},
    {LM_LIST_REQUEST, "LM_LIST_REQUEST"},
    {LM_JOIN, "LM_JOIN"},
    {LM_START, "LM_START"},
    {LM_HS_READY, "LM_HS_READY"},
    {LM_LOGIN, "LM_LOGIN"},
    {LM_HS_LOGIN, "LM_HS_LOGIN"},
    {LM_AFTER_LOGIN_2, "LM_AFTER_LOGIN_2"},
    {LM_AFTER_LOGIN_1, "LM_AFTER_LOGIN_1"},
    {LM_GAME_LIST_REQUEST, "LM_GAME_LIST_REQUEST"},
    {LM_PROBE_HOST, "LM_PROBE_HOST"},
    {LM_GAME_LIST_END, "LM_GAME_LIST_END"},
    {LM_FIREWALL, "LM_FIREWALL"},
    {LM_LIST_GAME, "LM_LIST_GAME"},
    {LM_JOINED_GAME, "LM_JOINED_GAME"},
    {LM_PLAYER_REMOVE, "LM_PLAYER_REMOVE"},
    {LM_PLAYER_ADD, "LM_PLAYER_ADD"},
    {LM_PLAYER_ADD_BUSY, "LM_PLAYER_ADD_BUSY"},
    {LM_UNLIST_GAME, "LM_UNLIST_GAME"},
    {LM_NOTICE, "LM_NOTICE"},
    {LM_NOTICE_JOINED, "LM_NOTICE_JOINED"},
    {LM_NOTICE_LEFT, "LM_NOTICE_LEFT"},
    {LM_HS_SCORES, "LM_HS_SCORES"},
    {LM_HS_TABLES, "LM_HS_TABLES"},
    {LM_HS_DONE, "LM_HS_DONE"},
    {LM_HS_CHECKSUM, "LM_HS_CHECKSUM"},
};

// The first row with the code gives the name. Without one the number itself comes back, which
// BuildLobby also takes as a type.
std::string LobbyTypeText(int code) {
    for (const TypeName& t : kLobbyTypes)
        if (t.code == code) return t.name;
    return std::to_string(code);
}

// Splits at runs of whitespace, so a blank line gives an empty vector and the width of the gaps is
// lost. That is why BuildLobby gets the line as well as its words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    return w;
}

// Takes the type and the param from the split words, but the text from the line itself so that its
// inner blanks survive. *bytes is not touched until all checks have passed.
bool BuildLobby(const std::vector<std::string>& w, const std::string& line,
                std::vector<uint8_t>* bytes, std::string* error) {
    if (w.size() < 3) {
        *error = "a lobby message is 'lobby TYPE PARAM [TEXT...]'";
        return false;
    }
    // -1 means not found yet. A known name settles the type; otherwise the word must be a number
    // from 0 to 255, because the type is narrowed to one byte below.
    int32_t type = -1;
    for (const TypeName& t : kLobbyTypes)
        if (w[1] == t.name) type = t.code;
    if (type < 0 && (!ParseInt32(w[1], &type) || type < 0 || type > 255)) {
        *error = "unknown lobby type '" + w[1] + "'";
        return false;
    }
    int32_t param = 0;
    if (!ParseInt32(w[2], &param)) {
        *error = "'" + w[2] + "' is not a 32-bit param";
        return false;
    }
    // The text is the rest of the line after the param, as it stands.
    size_t at = 0;
    // Each round skips blanks and then one word, so after three rounds `at` is just behind the
    // param. In "lobby 3 0  hi" it stops at 9, the step below moves it to 10, and the text is "
    // hi": the first blank separates, the second belongs to the text.
    for (int k = 0; k < 3; ++k) {
        while (at < line.size() && line[at] == ' ') ++at;
        while (at < line.size() && line[at] != ' ') ++at;
    }
    if (at < line.size()) ++at;  // the one blank before the text
    const std::string text = at < line.size() ? line.substr(at) : "";
    if (text.size() > static_cast<size_t>(kLobbyMessageTextChars)) {
        *error = "a text holds at most " + std::to_string(kLobbyMessageTextChars) + " characters";
        return false;
    }
    const LobbyMessage m = MakeLobbyMessage(static_cast<uint8_t>(type), text.c_str(), param);
    // The encoder writes into a zeroed buffer of the full record size and returns the length it
    // used; the resize then drops the rest.
    bytes->assign(static_cast<size_t>(kLobbyMessageBytes), 0);
    bytes->resize(EncodeLobbyMessage(m, bytes->data(), bytes->size()));
    return true;
}

// Starts from a default message and lets each FIELD=VALUE word overwrite one member, so the order
// of the words is free and the last of two equal fields wins. Values need only fit 32 bits: ranges
// are not checked here, which allows messages that a client would ignore.
bool BuildSettings(const std::vector<std::string>& w, std::vector<uint8_t>* bytes,
                   std::string* error) {
    GameSettingsMsg m;
    // Each row ties a word of the text to the address of its member in m, so the loop below can
    // parse straight into the message. The names must match those that SettingsText prints.
    struct Field {
        const char* name;
        int32_t* value;
    } fields[] = {{"ammunition", &m.ammunition},
                  {"chickens", &m.chickens},
                  {"speed", &m.speed},
                  {"time", &m.gameTime},
                  {"reserved", &m.reserved},
                  {"level", &m.level},
                  {"connection", &m.connectionType},
                  {"clients", &m.clientCount},
                  {"slot", &m.receiverSlot}};
    for (size_t k = 1; k < w.size(); ++k) {
        // Without a '=' the key is the whole word and the value is empty. For "speed=2" eq is 5,
        // which gives the key "speed" and the value "2".
        const size_t eq = w[k].find('=');
        const std::string key = w[k].substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : w[k].substr(eq + 1);
        if (key == "peer") {
            const size_t colon = value.find(':');
            GameSettingsPeer p;
            // The order of the tests matters: the name's length is computed from the colon's
            // position and means nothing when there is no colon. Only the first colon splits, so a
            // name may contain others.
            if (colon == std::string::npos || !ParseInt32(value.substr(0, colon), &p.slot) ||
                value.size() - colon - 1 > static_cast<size_t>(kSettingsNameMaxChars)) {
                *error = "a peer is 'peer=SLOT:NAME' with a name of at most " +
                         std::to_string(kSettingsNameMaxChars) + " characters";
                return false;
            }
            // Checked before the peer is stored, since peerCount is also the index of the next
            // free slot in the array.
            if (m.peerCount >= static_cast<int>(m.peers.size())) {
                *error = "at most " + std::to_string(m.peers.size()) + " peers";
                return false;
            }
            std::strncpy(p.name.data(), value.c_str() + colon + 1, p.name.size() - 1);
            // peerCount counts the peer words and is separate from the "clients" field, so a line
            // can state a client count that differs from its peers.
            m.peers[m.peerCount++] = p;
            continue;
        }
        bool known = false;
        for (Field& f : fields)
            if (key == f.name) {
                known = true;
                if (!ParseInt32(value, f.value)) {
                    *error = "'" + w[k] + "' wants a 32-bit number";
                    return false;
                }
            }
        if (!known) {
            *error = "unknown settings field '" + key + "'";
            return false;
        }
    }
    bytes->assign(kGameSettingsMaxBytes, 0);
    bytes->resize(EncodeGameSettings(m, bytes->data(), bytes->size()));
    return true;
}

// Prints the fields under the names that BuildSettings looks up, then one peer word for each of
// the first peerCount peers. The caller must pass a message whose peerCount fits the array, as a
// parsed one does.
std::string SettingsText(const GameSettingsMsg& m) {
    std::string t =
        "settings ammunition=" + std::to_string(m.ammunition) +
        " chickens=" + std::to_string(m.chickens) + " speed=" + std::to_string(m.speed) +
        " time=" + std::to_string(m.gameTime) + " reserved=" + std::to_string(m.reserved) +
        " level=" + std::to_string(m.level) + " connection=" + std::to_string(m.connectionType) +
        " clients=" + std::to_string(m.clientCount) + " slot=" + std::to_string(m.receiverSlot);
    for (int i = 0; i < m.peerCount; ++i)
        t += " peer=" + std::to_string(m.peers[i].slot) + ":" + m.peers[i].name.data();
    return t;
}

// LM_HS_TABLES: the message head, then tables C and D of 24-byte entries (i32 score, i16
// level, a 16-byte name, the submitted flag and a pad byte).
constexpr size_t kEntryLevelOffset = 4;
// The name follows the two level bytes directly: 4 for the score and 2 for the level put it at 6,
// and its 16 bytes end at 22, where the flag stands.
constexpr size_t kEntryNameOffset = 6;
constexpr int kTableEntries = 2 * kHighScoreEntryCount;
constexpr const char* kLengthWord = "length=";

// Fills one entry from SCORE:LEVEL:NAME and writes nothing if any part is wrong. For "500:3:ABC"
// the colons are at 3 and 5, and the name has 9 - 5 - 1 = 3 characters. The entry must be zeroed
// beforehand, because only the name's own characters are copied: a shorter name ends at a zero
// already there, and one of 16 characters has no terminator.
bool ParseEntry(const std::string& word, uint8_t* entry) {
    const size_t a = word.find(':');
    const size_t b = a == std::string::npos ? a : word.find(':', a + 1);
    int32_t score = 0, level = 0;
    if (b == std::string::npos || !ParseInt32(word.substr(0, a), &score) ||
        !ParseInt32(word.substr(a + 1, b - a - 1), &level) || level < INT16_MIN ||
        level > INT16_MAX || word.size() - b - 1 > kHighScoreNameBytes)
        return false;
    PutI32(entry, score);
    // The level is stored low byte first, and the unsigned copy keeps the bit pattern of negative
    // values: -2 becomes FE FF.
    const auto l = static_cast<uint16_t>(level);
    entry[kEntryLevelOffset] = static_cast<uint8_t>(l);
    entry[kEntryLevelOffset + 1] = static_cast<uint8_t>(l >> 8);
    std::memcpy(entry + kEntryNameOffset, word.data() + b + 1, word.size() - b - 1);
    return true;
}

// Always fills a message of full size and applies the wanted length at the end, so a length word
// may stand anywhere among the entries and can cut through one of them.
bool BuildTables(const std::vector<std::string>& w, std::vector<uint8_t>* bytes,
                 std::string* error) {
    bytes->assign(static_cast<size_t>(kHiscoreTablesBytes), 0);
    (*bytes)[0] = LM_HS_TABLES;
    size_t length = bytes->size();
    int entries = 0;
    for (size_t k = 1; k < w.size(); ++k) {
        if (w[k].rfind(kLengthWord, 0) == 0) {
            int32_t n = 0;
            // At least 1 keeps the type byte in the message; the upper bound is the largest
            // message the network layer allows.
            if (!ParseInt32(w[k].substr(std::strlen(kLengthWord)), &n) || n < 1 ||
                n > sys::kNetMaxMessageBytes) {
                *error = "'" + w[k] + "' wants a length of 1 to " +
                         std::to_string(sys::kNetMaxMessageBytes);
                return false;
            }
            length = static_cast<size_t>(n);
            continue;
        }
        if (entries == kTableEntries) {
            *error = "at most " + std::to_string(kTableEntries) + " entries (C's ten, then D's)";
            return false;
        }
        // Entries are laid out one after the other across both tables, so table D starts only
        // after ten entries for C. To fill D alone, the text must give C's rows as "0:0:".
        uint8_t* entry = bytes->data() + kHiscoreTablesOffset + entries * kHighScoreEntryBytes;
        if (!ParseEntry(w[k], entry)) {
            *error = "an entry is SCORE:LEVEL:NAME with a name of at most " +
                     std::to_string(kHighScoreNameBytes) + " characters, not '" + w[k] + "'";
            return false;
        }
        ++entries;
    }
    // Cuts the tail off or adds zeros; without a length word the size stays as it is.
    bytes->resize(length, 0);
    return true;
}

// Prints a tables message of any size. The real size goes into the length word, while the entries
// come from a copy brought to full size, so that a cut message can be read without running past
// its end.
std::string TablesText(const std::vector<uint8_t>& bytes) {
    std::string t = "tables";
    if (bytes.size() != static_cast<size_t>(kHiscoreTablesBytes))
        t += " " + std::string(kLengthWord) + std::to_string(bytes.size());
    // What a full message would hold: the entries up to the last one that is not all zeros.
    std::vector<uint8_t> full(bytes);
    full.resize(static_cast<size_t>(kHiscoreTablesBytes), 0);
    const uint8_t* first = full.data() + kHiscoreTablesOffset;
    // Ends up as one more than the index of the last entry with a nonzero byte. Zero entries
    // before it are still printed, as "0:0:", because position alone tells the table and row: a
    // single entry in D's first row has index 10 and follows ten empty ones.
    int used = 0;
    for (int i = 0; i < kTableEntries; ++i) {
        const uint8_t* e = first + i * kHighScoreEntryBytes;
        if (std::any_of(e, e + kHighScoreEntryBytes, [](uint8_t b) { return b != 0; }))
            used = i + 1;
    }
    std::string notes;
    for (int i = 0; i < used; ++i) {
        const uint8_t* e = first + i * kHighScoreEntryBytes;
        const auto* name = reinterpret_cast<const char*>(e + kEntryNameOffset);
        // The search for the terminator is bounded because a name may fill all 16 bytes. Such a
        // name is printed whole and gets a remark; entry 12, for example, is reported as D row 2.
        const size_t n = strnlen(name, kHighScoreNameBytes);
        const int16_t level =
            static_cast<int16_t>(e[kEntryLevelOffset] | e[kEntryLevelOffset + 1] << 8);
        t += " " + std::to_string(GetI32(e)) + ":" + std::to_string(level) + ":" +
             std::string(name, n);
        if (n == kHighScoreNameBytes)
            notes += "# " + std::string(i < kHighScoreEntryCount ? "C" : "D") + " row " +
                     std::to_string(i % kHighScoreEntryCount) +
                     ": a name without a terminator (the game cuts it to 15)\n";
    }
    t += "\n" + notes;
    if (bytes.size() != static_cast<size_t>(kHiscoreTablesBytes))
        t += "# the game takes tables only at " + std::to_string(kHiscoreTablesBytes) + " bytes\n";
    return t;
}

// Reads the 32-bit word with index i, not the one at byte i. There is no bounds check, so callers
// test the size first.
int32_t Word(const std::vector<uint8_t>& b, size_t i) {
    return GetI32(b.data() + 4 * i);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qftool netmsg write OUT lobby TYPE PARAM [TEXT...]\n"
                 "       qftool netmsg write OUT settings FIELD=VALUE... [peer=SLOT:NAME]...\n"
                 "       qftool netmsg write OUT ack SLOT\n"
                 "       qftool netmsg write OUT tables [length=N] [SCORE:LEVEL:NAME]...\n"
                 "       qftool netmsg read FILE\n");
    return 2;
}

}  // namespace

// The first word alone chooses the builder, and its result is passed on as it is. "ack" has no
// builder of its own: it needs exactly one number after it, and anything else ends in the general
// error.
bool BuildNetMessage(const std::string& line, std::vector<uint8_t>* bytes, std::string* error) {
    const std::vector<std::string> w = Words(line);
    if (!w.empty() && w[0] == "lobby") return BuildLobby(w, line, bytes, error);
    if (!w.empty() && w[0] == "settings") return BuildSettings(w, bytes, error);
    if (!w.empty() && w[0] == "tables") return BuildTables(w, bytes, error);
    int32_t slot = 0;
    if (w.size() == 2 && w[0] == "ack" && ParseInt32(w[1], &slot)) {
        const auto ack = EncodeSettingsAck(slot);
        bytes->assign(ack.begin(), ack.end());
        return true;
    }
    *error = "a message is 'lobby ...', 'settings ...', 'ack SLOT' or 'tables ...'";
    return false;
}

// Tries the most specific forms first and treats whatever is left as a lobby message. A message
// the game would ignore still gives true and a "# " remark; false is kept for bytes that fit no
// form.
bool DescribeNetMessage(const std::vector<uint8_t>& bytes, std::string* text, std::string* error) {
    // The exact size is tested before the words are read, so a shorter input never reaches Word.
    if (bytes.size() == static_cast<size_t>(kSettingsAckBytes) && Word(bytes, 0) == iSettingsAck) {
        *text = "ack " + std::to_string(Word(bytes, 1)) + "\n";
        return true;
    }
    // A lobby message's type byte is never 114, so a settings message cannot be taken for one.
    if (bytes.size() >= 4 && Word(bytes, 0) == iGameSettings) {
        GameSettingsMsg m;
        if (ParseGameSettings(bytes.data(), bytes.size(), &m)) {
            *text = SettingsText(m) + "\n";
            // The parser accepts extra bytes at the end, so the message is encoded again to learn
            // how long it needs to be; the difference is reported.
            const size_t used = [&] {
                uint8_t again[kGameSettingsMaxBytes];
                return EncodeGameSettings(m, again, sizeof again);
            }();
            if (used < bytes.size())
                *text +=
                    "# " + std::to_string(bytes.size() - used) + " bytes after the last peer\n";
            return true;
        }
        *text = "settings";
        // Shows the raw words of a message that did not parse. It starts at 1 because word 0 is
        // the type, and the division drops an incomplete last word: 14 bytes give 3 words, of
        // which 1 and 2 are printed.
        for (size_t i = 1; i < bytes.size() / 4 && i < static_cast<size_t>(kGameSettingsHeadWords);
             ++i)
            *text += " " + std::to_string(Word(bytes, i));
        *text += "\n# void: a client ignores it (short, or a count, slot or option out of range)\n";
        return true;
    }
    // The one message longer than a lobby message's record.
    if (bytes.size() > static_cast<size_t>(kLobbyMessageBytes) && bytes[0] == LM_HS_TABLES) {
        *text = TablesText(bytes);
        return true;
    }
    LobbyMessage m;
    // Also reached by a tables message cut to the size of a lobby record or less, which is then
    // described as a lobby message of that type.
    if (!DecodeLobbyMessage(bytes.data(), static_cast<int>(bytes.size()), &m)) {
        *error = bytes.size() < static_cast<size_t>(kLobbyMessageHeaderBytes)
                     ? "shorter than a lobby message's header"
                     : "longer than a lobby message";
        return false;
    }
    *text = "lobby " + LobbyTypeText(m.type) + " " + std::to_string(m.param);
    if (m.text[0]) *text += std::string(" ") + m.text.data();
    *text += "\n";
    if (static_cast<int>(bytes.size()) != LobbyMessageLength(m))
        *text += "# " + std::to_string(bytes.size()) + " bytes, its text needs " +
                 std::to_string(LobbyMessageLength(m)) + "\n";
    return true;
}

// argv starts at the subcommand, so argv[1] is the file for both forms. Returns 2 for wrong usage
// or a line that is no message, and 1 when a file cannot be handled or its bytes cannot be
// described.
int NetMsgCommand(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        if (std::strcmp(argv[0], "write") == 0 && argc >= 3) {
            std::string line;
            // Joins the arguments with single blanks. Blanks inside a quoted argument are kept,
            // which is how a chat text with wider gaps gets through the shell.
            for (int k = 2; k < argc; ++k) line += (k > 2 ? " " : "") + std::string(argv[k]);
            std::vector<uint8_t> bytes;
            std::string error;
            if (!BuildNetMessage(line, &bytes, &error)) {
                std::fprintf(stderr, "qftool netmsg: %s\n", error.c_str());
                return 2;
            }
            WriteBytes(argv[1], bytes);
            return 0;
        }
        if (std::strcmp(argv[0], "read") == 0) {
            std::string text, error;
            if (!DescribeNetMessage(ReadBytes(argv[1]), &text, &error)) {
                std::fprintf(stderr, "qftool netmsg: %s: %s\n", argv[1], error.c_str());
                return 1;
            }
            std::cout << text;
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool netmsg: %s\n", e.what());
        return 1;
    }
    return Usage();
}

}  // namespace qftool
