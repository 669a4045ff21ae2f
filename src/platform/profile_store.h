// The profile store: everything the game remembers between runs, in six values of one key
// (sys/profile): "Directory" and "Server" (written only when the key is made), "InWindow",
// "Config" (the local high-score tables A and B), "ConfigI" (the server's tables C and D,
// the profile texts, the last high-score name and the nickname) and "Config2" (the
// settings). The records are bytes with little-endian fields; Config and ConfigI are
// scrambled in the key, and tables A and B stay encoded in memory between uses (see
// ScrambleRecordByte and EncodeHighScoreEntry). Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/input.h"
#include "sys/profile.h"

constexpr int kKeySlotCount = 20;

// The factory key area. The codes are the ones play reads, with the records of slots 11 and
// 12 (fire 1 and 2) already unpacked into mouse buttons 1 and 2; weapons 1-6 on keys 1-6.
constexpr std::array<uint8_t, kKeySlotCount> kDefaultKeyCodes = {
    0xCB, 0xCD, 0xC8, 0xD0, 0x1C, 0x01, 0x30, 0x19, 0x10, 0x11,
    0x12, 0x01, 0x02, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0F};
constexpr std::array<uint8_t, kKeySlotCount* 4> kDefaultKeyRecords = {
    0x01, 0xCB, 0x4B, 0x01, 0x01, 0xCD, 0x4D, 0x01, 0x01, 0xC8, 0x48, 0x01, 0x01, 0xD0, 0x50, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x30, 0x30, 0x00, 0x01, 0x19, 0x19, 0x00,
    0x01, 0x10, 0x10, 0x00, 0x01, 0x11, 0x11, 0x00, 0x01, 0x12, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x00, 0x01, 0x03, 0x03, 0x00, 0x01, 0x04, 0x04, 0x00,
    0x01, 0x05, 0x05, 0x00, 0x01, 0x06, 0x06, 0x00, 0x01, 0x07, 0x07, 0x00, 0x01, 0x0F, 0x0F, 0x00};
// The back key: always Escape, whatever the stored settings say.
constexpr int kEscapeKeySlot = 5;

// The live settings record (stored as "Config2"); the initialisers are the factory values
// but for the detail level, which ResetSettingsToDefaults takes from the processor speed.
struct SettingsRecord {
    int32_t difficulty = 1;
    int32_t resolution = 0;
    int32_t detailLevel = 2;
    int32_t musicVolume = 64;
    int32_t effectsVolume = 75;
    int32_t musicMode = 0;
    int32_t netConnectionType = 1;
    int32_t netGameOption = 0;
    int32_t netGameTime = 1;
    int32_t netChickens = 1;
    int32_t netSpeed = 100;
    int32_t netAmmunition = 1;
    int32_t netLevel = 0;
    std::array<int32_t, 4> reserved{};
    int32_t highestLevel = 1;
    std::array<uint8_t, kKeySlotCount> keyCodes = kDefaultKeyCodes;
    std::array<uint8_t, kKeySlotCount* 4> keyRecords = kDefaultKeyRecords;
    int32_t netPlayerLimit = 2;
};

// The stored settings record "Config2": 176 bytes, i32 fields little-endian.
constexpr size_t kSettingsRecordBytes = 176;
void EncodeSettingsRecord(const SettingsRecord& settings, uint8_t* out);
SettingsRecord DecodeSettingsRecord(const uint8_t* in);

// The i32 fields of the record by name (tools set and show them by these names).
struct SettingsField {
    const char* name;
    int32_t SettingsRecord::*field;
    size_t offset;
};
extern const std::array<SettingsField, 15> kSettingsFields;
const SettingsField* FindSettingsField(const char* name);

// A field whose range is known takes its factory value when the stored one lies outside
// (difficulty, resolution, detail, both volumes, music mode, highest level).
void KeepSettingsInRange(SettingsRecord* settings);
// The highest level reached counts the six campaign levels from 1.
constexpr int kHighestLevelMax = 6;
// The detail level of the factory settings for a processor of this many MHz.
int DefaultDetailLevel(int ticksPerMicrosecond);

// The value names and sizes of the key.
constexpr char kProfileDirectoryValue[] = "Directory";
constexpr char kProfileServerValue[] = "Server";
constexpr char kProfileInWindowValue[] = "InWindow";
constexpr char kProfileConfigValue[] = "Config";
constexpr char kProfileConfigIValue[] = "ConfigI";
constexpr char kProfileConfig2Value[] = "Config2";
constexpr size_t kDirectoryValueBytes = 256;
constexpr size_t kServerAddressBytes = 32;
// Optional, beside "Server": the high-score checksum's addend that goes with that server (an
// i32). Never written by the game, never shown.
constexpr char kProfileScoreAddendValue[] = "ScoreAddend";
constexpr size_t kScoreAddendBytes = 4;
constexpr size_t kConfigRecordBytes = 996;
constexpr size_t kConfigIRecordBytes = 616;

// One high-score entry: 24 bytes (i32 score, i16 level, 16-byte name, submitted flag, pad).
constexpr int kHighScoreEntryCount = 10;
constexpr size_t kHighScoreEntryBytes = 24;
constexpr size_t kHighScoreTableBytes = kHighScoreEntryCount * kHighScoreEntryBytes;
constexpr size_t kHighScoreNameBytes = 16;
struct HighScoreEntry {
    int32_t score = 0;
    int16_t level = 0;
    std::array<char, kHighScoreNameBytes> name{};  // always terminated
    uint8_t submitted = 0;
};

// A view of ten entries inside a record. A and B are kept encoded in memory: Get and Put
// move the bytes as they are, EncodeHighScoreEntry and DecodeHighScoreEntry convert them.
class HighScoreTable {
public:
    constexpr HighScoreTable(uint8_t* bytes, bool encoded) : bytes_(bytes), encoded_(encoded) {}
    HighScoreEntry Get(int index) const;
    void Put(int index, const HighScoreEntry& entry) const;
    uint8_t Submitted(int index) const;
    void SetSubmitted(int index, uint8_t flag) const;
    uint8_t* Bytes() const { return bytes_; }
    bool Encoded() const { return encoded_; }

private:
    uint8_t* bytes_;
    bool encoded_;
};

// The local tables (arcade, classic) and the two of the high-score server's last reply.
extern const HighScoreTable HighScoresA;
extern const HighScoreTable HighScoresB;
extern const HighScoreTable HighScoresC;
extern const HighScoreTable HighScoresD;

// The profile texts of ConfigI, in their fields: (offset, bytes).
enum class ProfileText { Name, City, Email, LastHighScoreName, Nickname };
constexpr size_t kProfileTextBytes = 32;
constexpr size_t kProfileNameBytes = 20;
// The stored text (always terminated), and a text stored in its field (cut to fit).
const char* StoredProfileText(ProfileText which);
void StoreProfileText(ProfileText which, const char* text);

// The last read's "ScoreAddend": false when it was missing or not exactly 4 bytes.
bool StoredScoreAddend(int32_t* addend);

// The records of the key, as the game holds them between reads and writes.
class SettingsRegistry {
public:
    virtual ~SettingsRegistry() = default;

    std::array<uint8_t, kDirectoryValueBytes> directory{};
    std::array<uint8_t, kConfigRecordBytes> config{};
    std::array<uint8_t, kConfigIRecordBytes> configI{};
    std::array<uint8_t, kSettingsRecordBytes> config2{};
    // What the last read could not read (ProfileUnread bits).
    unsigned unread = 0;
};

// The store's live state.
struct ProfileState {
    SettingsRecord SettingsBlock;
    // The music mode as the music last started with it (LoadSettings sets it too); the options
    // page restarts the level music when the setting differs from it.
    int16_t MusicModePlaying = 0;
    // The "InWindow" value: non-zero for a windowed display.
    int32_t InWindow = 0;
    SettingsRegistry ProfileRegistry;
    // The live copies (LoadSettings fills them; SaveSettings stores the nickname).
    char ProfileName[kProfileTextBytes] = {};
    char ProfileCity[kProfileTextBytes] = {};
    char ProfileEmail[kProfileTextBytes] = {};
    char LastHighScoreName[kProfileNameBytes] = {};
    char PlayerNickname[kProfileNameBytes] = {};
    char ServerAddress[kServerAddressBytes] = {};
};
extern ProfileState Profile;

// Bits of SettingsRegistry::unread.
enum ProfileUnread : unsigned {
    UnreadKey = 1u << 0,
    UnreadDirectory = 1u << 1,
    UnreadServer = 1u << 2,
    UnreadInWindow = 1u << 3,
    UnreadConfig = 1u << 4,
    UnreadConfigI = 1u << 5,
    UnreadConfig2 = 1u << 6,
    UnreadEverything = (1u << 7) - 1,
};

// The per-byte transform of the stored Config and ConfigI records; its own inverse.
uint8_t ScrambleRecordByte(uint8_t byte);
void ScrambleRecord(uint8_t* bytes, size_t size);
// The in-memory form of an entry of A or B; a plain table (C, D) is left as it is.
void EncodeHighScoreEntry(const HighScoreTable& table, int index);
void DecodeHighScoreEntry(const HighScoreTable& table, int index);
void EncodeHighScoreTable(const HighScoreTable& table);
void DecodeHighScoreTable(const HighScoreTable& table);
// The entry's plain values, whichever table (A and B are encoded again afterwards).
HighScoreEntry ReadHighScoreEntry(const HighScoreTable& table, int index);
// A plain table (C, D) taken from the 240 bytes a server sent: as sent, each name's last byte
// forced to the terminator.
void StoreServerTable(const HighScoreTable& table, const uint8_t* bytes);

// Reads the six values, each into its place; one that cannot be read leaves its place as it
// was. 0, or the code of the first failure in this order: -1 no key, -2 "Directory" or
// "Server", -3 "InWindow", -4 "Config" or "ConfigI", -5 "Config2".
int ReadSettingsRegistry();
// The same over values already read (tools); never -1.
int ReadSettingsValues(const sys::ProfileValues& values);
// Writes "Config", "Config2", "ConfigI" and "InWindow", keeping every other value. 0, or -1
// when there is no key or it cannot be written (said on stderr).
int WriteSettingsRegistry();
// The four records as they are written, set into values (tools); false when one did not fit.
bool StoreSettingsValues(sys::ProfileValues* values);
// Reads the key and takes the live copies out of the records; the read result.
int LoadSettings();
// Reads the option pages back, then writes everything; the write result.
int SaveSettings();
// Every record to the factory settings, written at once.
void ResetSettingsToDefaults();
// Only what the last read could not read (everything without a key) to the factory
// settings, then all four records written.
void ResetUnreadSettingsToDefaults();

// Makes the key when there is none, with what an installer writes: "Directory" (the
// working directory, or empty when it is longer than 255 bytes) and an empty "Server".
// Says on stderr when it cannot be made. The sys::ProfileCreate result.
sys::ProfileCreateResult CreateProfileKeyIfMissing();

// Descending by score; the order of equal scores is this procedure's own.
void SortHighScores(int first, int last, const HighScoreTable& table);
// Entry index := the new entry (name cut to 15 characters, submitted flag as the caller set
// it), then the table sorted. An index outside 0..9 is ignored.
void InsertHighScore(int index, const char* name, int level, int score,
                     const HighScoreTable& table);
// The plain score of entry 9 and entry 0.
int GetLowestScoreA();
int GetLowestScoreB();
int GetTopScoreA();
int GetTopScoreB();
// The ten rows of a table, in order, to the high-score board.
void FillHighScoreBoardA();
void FillHighScoreBoardB();
void FillHighScoreBoardC();
void FillHighScoreBoardD();

// The front end's parts of the store, installed at start-up (unset, they do nothing):
// reading an options page back into SettingsBlock (pages 1 to 5), unpacking the key records
// into key codes, and one row of the high-score board.
struct ProfileFrontEnd {
    void (*readSettingsPage)(int page) = nullptr;
    void (*unpackKeyRecords)() = nullptr;
    void (*setBoardRow)(int row, const char* name, int level, int score) = nullptr;
};
// Its own global: start-up fills it, no reset of the store's state touches it.
extern ProfileFrontEnd ProfileFrontEndCalls;

// Every record, the live copies and InWindow back to zero (tests).
void ResetProfileStore();
