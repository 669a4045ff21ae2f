/*
 * Keeps the player's settings, profile texts and high score tables as byte records in Profile, and
 * moves them to and from a store of named values. Loading reads the values into the records,
 * decodes the settings into SettingsBlock, brings them into range and fills the text copies;
 * saving runs the other way. Tables A and B stay encoded in memory, so code that needs their real
 * numbers decodes, works and encodes again, while C and D stay plain. Reads note which values were
 * missing in the unread bits, and ResetUnreadSettingsToDefaults, called after a load, fills just
 * those parts with factory values.
 */
#include "platform/profile_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/timers.h"

ProfileState Profile;
ProfileFrontEnd ProfileFrontEndCalls;

namespace {

// Tells whether ScoreAddend came from the last values read; while it is false the number must not
// be used.
bool ScoreAddendKnown = false;
int32_t ScoreAddend = 0;

// What the store has said on stderr in this run: each kind once.
enum : unsigned { kSaidUnreadable = 1, kSaidDamaged = 2, kSaidMovedAside = 4 };
unsigned ProblemsSaid = 0;

// Where the tables lie in their records.
constexpr size_t kTableAOffset = 20;
// Table B starts 240 bytes after A, and D 240 bytes after C, so ten entries have 24 bytes each to
// lie in.
constexpr size_t kTableBOffset = 260;
constexpr size_t kTableCOffset = 0;
constexpr size_t kTableDOffset = 240;

// Entry fields.
constexpr size_t kEntryScoreOffset = 0;
constexpr size_t kEntryLevelOffset = 4;
constexpr size_t kEntryNameOffset = 6;
constexpr size_t kEntrySubmittedOffset = 22;
constexpr size_t kNameMaxChars = kHighScoreNameBytes - 1;

// The record transform: the byte's nibbles swapped, then XOR 0x11. Applied twice it gives
// the byte back (0x11 reads the same with its nibbles swapped). It makes a zero byte 0x11.
constexpr uint8_t kRecordScrambleMask = 0x11;
// The in-memory form of an entry of A or B: these are added to its score and level, and its
// name's characters (up to the terminator, at most 15) go through the record transform.
constexpr uint32_t kEncodedScoreOffset = 0x0002F1D3;
constexpr uint16_t kEncodedLevelOffset = 0x03A7;

// Factory tables: B and D take the first list, A and C the second.
constexpr const char* kFirstDefaultNames[kHighScoreEntryCount] = {
    "CLUCKY", "PEBBLES", "MARIGOLD", "BRAMBLE", "PIPPIN",
    "TUMBLE", "SORREL",  "WHISKER",  "NUTMEG",  "BISCUIT"};
constexpr const char* kSecondDefaultNames[kHighScoreEntryCount] = {
    "ACE", "BLAZE", "COMET", "DUSTY", "EMBER", "FLINT", "GALE", "HAZEL", "INKY", "JUNIPER"};
constexpr int kDefaultTopScore = 5000;
constexpr int kDefaultScoreStep = 500;
constexpr char kPlaceholderName[] = "PLAYER";
constexpr char kPlaceholderCity[] = "NOWHERE";
constexpr char kPlaceholderEmail[] = "player@example.invalid";

// The detail levels of the factory settings by processor speed (MHz).
constexpr int kMediumDetailMhz = 600;
constexpr int kHighDetailMhz = 1600;

constexpr int kSaveSettingsPageOrder[] = {1, 3, 5, 2, 4};

struct TextField {
    size_t offset;
    size_t bytes;
};
// Indexed by the numeric value of ProfileText, so the rows must stay in the order of that enum.
// The texts begin at 480, right behind table D.
constexpr TextField kTextFields[] = {{480, kProfileTextBytes},
                                     {512, kProfileTextBytes},
                                     {544, kProfileTextBytes},
                                     {576, kProfileNameBytes},
                                     {596, kProfileNameBytes}};

constexpr size_t kReservedOffset = 52;
constexpr size_t kKeyCodesOffset = 72;
// The key records have the 80 bytes up to offset 172, where netPlayerLimit lies; a longer array
// would overwrite that field.
constexpr size_t kKeyRecordsOffset = 92;

// Lowest byte first whatever the processor's own order: 5000 (0x1388) becomes 88 13 00 00. The
// shifts run on the unsigned value, so negative numbers keep their bit pattern.
void PutI32(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void PutI16(uint8_t* p, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// The index is not checked, so callers must keep it from 0 to kHighScoreEntryCount - 1.
uint8_t* EntryBytes(const HighScoreTable& table, int index) {
    return table.Bytes() + static_cast<size_t>(index) * kHighScoreEntryBytes;
}

// Bytes copied into a field of this size, cut so that its last byte stays the terminator.
void CopyText(char* out, size_t bytes, const char* text) {
    // The whole field is cleared first, so nothing of a longer old text stays behind the new one.
    // For the same reason text must not point into out: it would be erased before it is copied.
    std::memset(out, 0, bytes);
    std::memcpy(out, text, strnlen(text, bytes - 1));
}

// Forces a zero into the last byte of every name, so that names from outside end within their
// field. It holds for encoded tables too, since the name transform never touches that byte.
void TerminateNames(const HighScoreTable& table) {
    for (int i = 0; i < kHighScoreEntryCount; ++i)
        EntryBytes(table, i)[kEntryNameOffset + kNameMaxChars] = 0;
}

// Only a value of exactly its size counts; anything else is as if missing.
void ReadScoreAddend(const sys::ProfileValues& values) {
    // Cleared before the search, so an addend from an earlier read does not outlive a store that
    // no longer has one. If several values match, the last one wins.
    ScoreAddendKnown = false;
    for (const sys::ProfileValue& v : values)
        if (v.name == kProfileScoreAddendValue && v.data.size() == kScoreAddendBytes) {
            ScoreAddend = GetI32(v.data.data());
            ScoreAddendKnown = true;
        }
}

void TerminateProfileTexts() {
    for (const TextField& f : kTextFields)
        Profile.ProfileRegistry.configI[f.offset + f.bytes - 1] = 0;
}

const TextField& FieldOf(ProfileText which) {
    return kTextFields[static_cast<size_t>(which)];
}

char* TextIn(std::array<uint8_t, kConfigIRecordBytes>& record, ProfileText which) {
    return reinterpret_cast<char*>(record.data() + FieldOf(which).offset);
}

// Stops at the terminator and leaves it zero, so the length of an ordinary name survives and a
// second call brings it back. 'A' (0x41) becomes 0x05, and 0x05 becomes 0x41 again.
void NameTransform(uint8_t* name) {
    for (size_t i = 0; i < kNameMaxChars && name[i] != 0; ++i)
        name[i] = ScrambleRecordByte(name[i]);
}

// Writes plain entries, so the caller must encode A and B afterwards. Scores fall from 5000 to 500
// in steps of 500, already in sorted order, and levels run 5, 5, 4, 4 and so on down to 1.
void DefaultTable(const HighScoreTable& table, const char* const* names) {
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        HighScoreEntry e;
        e.score = kDefaultTopScore - i * kDefaultScoreStep;
        e.level = static_cast<int16_t>((11 - i) / 2);
        CopyText(e.name.data(), e.name.size(), names[i]);
        // The submitted flag is carried over from the old entry; it is not part of the encoding,
        // so it can be read whichever form the table is in.
        e.submitted = table.Get(i).submitted;
        table.Put(i, e);
    }
}

void DefaultConfigRecord() {
    DefaultTable(HighScoresA, kSecondDefaultNames);
    DefaultTable(HighScoresB, kFirstDefaultNames);
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        HighScoresA.SetSubmitted(i, 0);
        HighScoresB.SetSubmitted(i, 0);
    }
    // Encoded exactly once, after the plain entries are complete; a second pass would add the
    // score and level offsets again. The flags set below lie outside the encoding, so they may
    // follow it.
    EncodeHighScoreTable(HighScoresA);
    EncodeHighScoreTable(HighScoresB);
    HighScoresA.SetSubmitted(0, 1);
    HighScoresB.SetSubmitted(0, 1);
}

// Sets each text twice, in the record and in the copy in Profile, so the two agree without another
// load. C and D keep their submitted flags and need no encoding.
void DefaultConfigIRecord() {
    DefaultTable(HighScoresC, kSecondDefaultNames);
    DefaultTable(HighScoresD, kFirstDefaultNames);
    StoreProfileText(ProfileText::Name, kPlaceholderName);
    StoreProfileText(ProfileText::City, kPlaceholderCity);
    StoreProfileText(ProfileText::Email, kPlaceholderEmail);
    StoreProfileText(ProfileText::LastHighScoreName, "");
    StoreProfileText(ProfileText::Nickname, "");
    CopyText(Profile.ProfileName, sizeof Profile.ProfileName, kPlaceholderName);
    CopyText(Profile.ProfileCity, sizeof Profile.ProfileCity, kPlaceholderCity);
    CopyText(Profile.ProfileEmail, sizeof Profile.ProfileEmail, kPlaceholderEmail);
    Profile.LastHighScoreName[0] = 0;
    Profile.PlayerNickname[0] = 0;
}

void DefaultSettingsRecord() {
    Profile.SettingsBlock = SettingsRecord{};
    // Taken from the measured processor speed, so the timers must have been calibrated before this
    // runs.
    Profile.SettingsBlock.detailLevel = DefaultDetailLevel(Timers.TscTicksPerMicrosecond);
    Profile.SettingsBlock.keyCodes = kDefaultKeyCodes;
    Profile.SettingsBlock.keyRecords = kDefaultKeyRecords;
    // Runs once the default key records are in place and before the block is encoded, so anything
    // the hook changes in SettingsBlock reaches config2 as well.
    if (ProfileFrontEndCalls.unpackKeyRecords) ProfileFrontEndCalls.unpackKeyRecords();
    EncodeSettingsRecord(Profile.SettingsBlock, Profile.ProfileRegistry.config2.data());
}

int GetScore(const HighScoreTable& table, int index) {
    return ReadHighScoreEntry(table, index).score;
}

void FillHighScoreBoard(const HighScoreTable& table) {
    // The table is plain in memory until the loop ends. A row callback must therefore not read the
    // same table through ReadHighScoreEntry or the score getters, which would decode it a second
    // time.
    DecodeHighScoreTable(table);
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        const HighScoreEntry e = table.Get(i);
        if (ProfileFrontEndCalls.setBoardRow)
            ProfileFrontEndCalls.setBoardRow(i, e.name.data(), e.level, e.score);
    }
    EncodeHighScoreTable(table);
}

// Config as it is stored: A and B decoded, then the whole record scrambled; and back.
std::array<uint8_t, kConfigRecordBytes> StoredConfig(
    std::array<uint8_t, kConfigRecordBytes> config) {
    // Works on the by-value parameter through a temporary table view, so the live record is left
    // alone. Decoding has to come before the scramble, because it needs the real score, level and
    // name bytes.
    DecodeHighScoreTable(HighScoreTable(config.data() + kTableAOffset, true));
    DecodeHighScoreTable(HighScoreTable(config.data() + kTableBOffset, true));
    ScrambleRecord(config.data(), config.size());
    return config;
}

std::array<uint8_t, kConfigRecordBytes> LiveConfig(std::array<uint8_t, kConfigRecordBytes> config) {
    // The steps of StoredConfig undone in reverse order: unscramble first, then encode A and B.
    // Swapping them would add the offsets to scrambled bytes.
    ScrambleRecord(config.data(), config.size());
    EncodeHighScoreTable(HighScoreTable(config.data() + kTableAOffset, true));
    EncodeHighScoreTable(HighScoreTable(config.data() + kTableBOffset, true));
    return config;
}

// ConfigI is only scrambled, by a transform that is its own inverse.
std::array<uint8_t, kConfigIRecordBytes> StoredConfigI(
    std::array<uint8_t, kConfigIRecordBytes> configI) {
    ScrambleRecord(configI.data(), configI.size());
    return configI;
}

void SwapEntries(const HighScoreTable& table, int i, int j) {
    // The first entry is copied out before it is overwritten. The entries move in whatever form
    // they have, and their submitted flags go with them.
    const HighScoreEntry a = table.Get(i);
    table.Put(i, table.Get(j));
    table.Put(j, a);
}

}  // namespace

// The four tables are views of the bytes in Profile's records, not copies. Assigning a whole new
// array to config or configI keeps its address, so the views show the new contents at once.
const HighScoreTable HighScoresA{Profile.ProfileRegistry.config.data() + kTableAOffset, true};
const HighScoreTable HighScoresB{Profile.ProfileRegistry.config.data() + kTableBOffset, true};
const HighScoreTable HighScoresC{Profile.ProfileRegistry.configI.data() + kTableCOffset, false};
const HighScoreTable HighScoresD{Profile.ProfileRegistry.configI.data() + kTableDOffset, false};

// Ties each 32-bit setting to its byte offset in the config2 record; encoding and decoding both
// walk this list, so they cannot disagree. The offsets are the stored layout: changing one makes
// existing profiles read wrongly. The gaps at 52 and from 72 to 171 hold the reserved numbers and
// the keys.
const std::array<SettingsField, 15> kSettingsFields = {{
    {"difficulty", &SettingsRecord::difficulty, 0},
    {"resolution", &SettingsRecord::resolution, 4},
    {"detailLevel", &SettingsRecord::detailLevel, 8},
    {"musicVolume", &SettingsRecord::musicVolume, 12},
    {"effectsVolume", &SettingsRecord::effectsVolume, 16},
    {"musicMode", &SettingsRecord::musicMode, 20},
    {"netConnectionType", &SettingsRecord::netConnectionType, 24},
    {"netGameOption", &SettingsRecord::netGameOption, 28},
    {"netGameTime", &SettingsRecord::netGameTime, 32},
    {"netChickens", &SettingsRecord::netChickens, 36},
    {"netSpeed", &SettingsRecord::netSpeed, 40},
    {"netAmmunition", &SettingsRecord::netAmmunition, 44},
    {"netLevel", &SettingsRecord::netLevel, 48},
    {"highestLevel", &SettingsRecord::highestLevel, 68},
    {"netPlayerLimit", &SettingsRecord::netPlayerLimit, 172},
}};

// Matches the exact spelling, including case, and gives nullptr for an unknown name.
const SettingsField* FindSettingsField(const char* name) {
    for (const SettingsField& f : kSettingsFields)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

// The caller's buffer must reach at least to byte 176, the end of netPlayerLimit at offset 172.
void EncodeSettingsRecord(const SettingsRecord& s, uint8_t* out) {
    for (const SettingsField& f : kSettingsFields) PutI32(out + f.offset, s.*f.field);
    for (size_t i = 0; i < s.reserved.size(); ++i)
        PutI32(out + kReservedOffset + 4 * i, s.reserved[i]);
    for (size_t i = 0; i < s.keyCodes.size(); ++i) out[kKeyCodesOffset + i] = s.keyCodes[i];
    for (size_t i = 0; i < s.keyRecords.size(); ++i) out[kKeyRecordsOffset + i] = s.keyRecords[i];
}

// Takes the numbers as they are stored, with no range check; LoadSettings follows it with
// KeepSettingsInRange.
SettingsRecord DecodeSettingsRecord(const uint8_t* in) {
    SettingsRecord s;
    for (const SettingsField& f : kSettingsFields) s.*f.field = GetI32(in + f.offset);
    for (size_t i = 0; i < s.reserved.size(); ++i)
        s.reserved[i] = GetI32(in + kReservedOffset + 4 * i);
    for (size_t i = 0; i < s.keyCodes.size(); ++i) s.keyCodes[i] = in[kKeyCodesOffset + i];
    for (size_t i = 0; i < s.keyRecords.size(); ++i) s.keyRecords[i] = in[kKeyRecordsOffset + i];
    return s;
}

// Ticks per microsecond equal MHz. The limits belong to the higher level: 599 gives 0, 600 gives 1
// and 1600 gives 2.
int DefaultDetailLevel(int ticksPerMicrosecond) {
    if (ticksPerMicrosecond < kMediumDetailMhz) return 0;
    return ticksPerMicrosecond < kHighDetailMhz ? 1 : 2;
}

// An out-of-range value is replaced by its factory value, not moved to the nearest limit: a
// musicVolume of 129 becomes the factory volume, not 128. Both limits are themselves allowed.
void KeepSettingsInRange(SettingsRecord* s) {
    const SettingsRecord factory;
    const auto keep = [](int32_t& value, int32_t low, int32_t high, int32_t fallback) {
        if (value < low || value > high) value = fallback;
    };
    keep(s->difficulty, 0, 2, factory.difficulty);
    keep(s->resolution, 0, 1, factory.resolution);
    // The fallback depends on the machine, so it comes from the processor speed and not from the
    // factory record.
    keep(s->detailLevel, 0, 2, DefaultDetailLevel(Timers.TscTicksPerMicrosecond));
    keep(s->musicVolume, 0, 128, factory.musicVolume);
    keep(s->effectsVolume, 0, 100, factory.effectsVolume);
    keep(s->musicMode, 0, 2, factory.musicMode);
    keep(s->highestLevel, 1, kHighestLevelMax, factory.highestLevel);
}

// Returns the bytes as they stand: from an encoded table the score, level and name are still
// encoded. Use ReadHighScoreEntry for the real values.
HighScoreEntry HighScoreTable::Get(int index) const {
    const uint8_t* p = EntryBytes(*this, index);
    HighScoreEntry e;
    e.score = GetI32(p + kEntryScoreOffset);
    e.level = GetI16(p + kEntryLevelOffset);
    std::memcpy(e.name.data(), p + kEntryNameOffset, kNameMaxChars);
    e.name[kNameMaxChars] = 0;
    e.submitted = p[kEntrySubmittedOffset];
    return e;
}

// Const because the table object is only a view; the bytes behind it do change. Nothing is encoded
// here, so an entry put into an encoded table must be encoded by the caller.
void HighScoreTable::Put(int index, const HighScoreEntry& e) const {
    uint8_t* p = EntryBytes(*this, index);
    PutI32(p + kEntryScoreOffset, e.score);
    PutI16(p + kEntryLevelOffset, e.level);
    std::memcpy(p + kEntryNameOffset, e.name.data(), kNameMaxChars);
    p[kEntryNameOffset + kNameMaxChars] = 0;
    p[kEntrySubmittedOffset] = e.submitted;
}

uint8_t HighScoreTable::Submitted(int index) const {
    return EntryBytes(*this, index)[kEntrySubmittedOffset];
}

void HighScoreTable::SetSubmitted(int index, uint8_t flag) const {
    EntryBytes(*this, index)[kEntrySubmittedOffset] = flag;
}

// 0x2F has its nibbles swapped to 0xF2 and becomes 0xE3; 0xE3 goes through 0x3E back to 0x2F. The
// cast drops the bits that the left shift pushes above the byte.
uint8_t ScrambleRecordByte(uint8_t byte) {
    return static_cast<uint8_t>(((byte << 4) | (byte >> 4)) ^ kRecordScrambleMask);
}

void ScrambleRecord(uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[i] = ScrambleRecordByte(bytes[i]);
}

// Must be paired with exactly one decode, since each call adds the offsets again. A score of 5000
// becomes 197979 and a level of 5 becomes 940. The sums are unsigned, so large values wrap around
// and decoding still restores them. For a plain table the call does nothing.
void EncodeHighScoreEntry(const HighScoreTable& table, int index) {
    if (!table.Encoded()) return;
    uint8_t* p = EntryBytes(table, index);
    PutI32(p + kEntryScoreOffset,
           static_cast<int32_t>(static_cast<uint32_t>(GetI32(p + kEntryScoreOffset)) +
                                kEncodedScoreOffset));
    PutI16(p + kEntryLevelOffset,
           static_cast<int16_t>(static_cast<uint16_t>(GetI16(p + kEntryLevelOffset)) +
                                kEncodedLevelOffset));
    NameTransform(p + kEntryNameOffset);
}

void DecodeHighScoreEntry(const HighScoreTable& table, int index) {
    if (!table.Encoded()) return;
    uint8_t* p = EntryBytes(table, index);
    PutI32(p + kEntryScoreOffset,
           static_cast<int32_t>(static_cast<uint32_t>(GetI32(p + kEntryScoreOffset)) -
                                kEncodedScoreOffset));
    PutI16(p + kEntryLevelOffset,
           static_cast<int16_t>(static_cast<uint16_t>(GetI16(p + kEntryLevelOffset)) -
                                kEncodedLevelOffset));
    NameTransform(p + kEntryNameOffset);
}

// Decodes the entry in place, copies it and encodes it again, so the table must be in its encoded
// form on entry. Other entries are not touched.
HighScoreEntry ReadHighScoreEntry(const HighScoreTable& table, int index) {
    DecodeHighScoreEntry(table, index);
    const HighScoreEntry e = table.Get(index);
    EncodeHighScoreEntry(table, index);
    return e;
}

// The bytes are copied without encoding, so they must already be in the form this table has in
// memory, and kHighScoreTableBytes of them must be readable.
void StoreServerTable(const HighScoreTable& table, const uint8_t* bytes) {
    std::memcpy(table.Bytes(), bytes, kHighScoreTableBytes);
    TerminateNames(table);
}

// On false, *addend is left as it was, so the caller must look at the result first.
bool StoredScoreAddend(int32_t* addend) {
    if (ScoreAddendKnown) *addend = ScoreAddend;
    return ScoreAddendKnown;
}

void EncodeHighScoreTable(const HighScoreTable& table) {
    for (int i = 0; i < kHighScoreEntryCount; ++i) EncodeHighScoreEntry(table, i);
}

void DecodeHighScoreTable(const HighScoreTable& table) {
    for (int i = 0; i < kHighScoreEntryCount; ++i) DecodeHighScoreEntry(table, i);
}

// Returns a pointer into the live record, not a copy: a later StoreProfileText for the same field
// changes what it points to. The last byte is zeroed first, so the text ends within its field.
const char* StoredProfileText(ProfileText which) {
    const TextField& f = FieldOf(which);
    Profile.ProfileRegistry.configI[f.offset + f.bytes - 1] = 0;
    return TextIn(Profile.ProfileRegistry.configI, which);
}

void StoreProfileText(ProfileText which, const char* text) {
    CopyText(TextIn(Profile.ProfileRegistry.configI, which), FieldOf(which).bytes, text);
}

// Reads as many values as it can. The unread bits collect every failure, while the returned code
// is that of the first one: with both the server value and config missing, the result is -2 and
// both bits are set. Zero means that everything needed was found; a missing score addend is not a
// failure.
int ReadSettingsValues(const sys::ProfileValues& values) {
    SettingsRegistry& r = Profile.ProfileRegistry;
    r.unread = 0;
    int result = 0;
    const auto failed = [&](int code, unsigned bit) {
        r.unread |= bit;
        if (result == 0) result = code;
    };
    if (!sys::ProfileQuery(values, kProfileDirectoryValue, r.directory.data(), r.directory.size()))
        failed(-2, UnreadDirectory);
    r.directory.back() = 0;
    if (!sys::ProfileQuery(values, kProfileServerValue, Profile.ServerAddress,
                           sizeof Profile.ServerAddress))
        failed(-2, UnreadServer);
    Profile.ServerAddress[sizeof Profile.ServerAddress - 1] = 0;
    ReadScoreAddend(values);
    uint8_t window[4];
    // Filled with the present setting beforehand, so a value shorter than four bytes changes only
    // the bytes it brings.
    PutI32(window, Profile.InWindow);
    if (sys::ProfileQuery(values, kProfileInWindowValue, window, sizeof window))
        Profile.InWindow = GetI32(window);
    else
        failed(-3, UnreadInWindow);
    // Only what this read brought in is unscrambled and encoded, so nothing is done twice;
    // a value shorter than its record leaves the rest of the record as it was.
    std::array<uint8_t, kConfigRecordBytes> config = StoredConfig(r.config);
    if (sys::ProfileQuery(values, kProfileConfigValue, config.data(), config.size())) {
        // The live record is replaced only after a successful query, whole and in its encoded
        // form. Names are terminated afterwards, as the stored bytes may lack a zero.
        r.config = LiveConfig(config);
        TerminateNames(HighScoresA);
        TerminateNames(HighScoresB);
    } else {
        failed(-4, UnreadConfig);
    }
    std::array<uint8_t, kConfigIRecordBytes> configI = StoredConfigI(r.configI);
    if (sys::ProfileQuery(values, kProfileConfigIValue, configI.data(), configI.size())) {
        // StoredConfigI serves both directions, as the transform undoes itself.
        r.configI = StoredConfigI(configI);
        TerminateNames(HighScoresC);
        TerminateNames(HighScoresD);
        TerminateProfileTexts();
    } else {
        failed(-4, UnreadConfigI);
    }
    // Read straight into the record, since config2 is stored without scrambling.
    if (!sys::ProfileQuery(values, kProfileConfig2Value, r.config2.data(), r.config2.size()))
        failed(-5, UnreadConfig2);
    return result;
}

const char* UnreadableWhy(int error) {
    if (error == EISDIR) return "it is a folder";
    if (error == ENXIO) return "it is not a plain file";
    return std::strerror(error);
}

// The store's values; a store that cannot be read, or only in part, is said once.
bool ReadProfileValues(sys::ProfileValues* values) {
    sys::ProfileReadOutcome outcome;
    const bool read = sys::ProfileRead(values, &outcome);
    const std::string path = sys::ProfileFilePath();
    // The bit is tested and set because both loading and saving come through here; otherwise each
    // save would repeat the message.
    if (outcome.found == sys::ProfileFound::Unreadable && !(ProblemsSaid & kSaidUnreadable)) {
        ProblemsSaid |= kSaidUnreadable;
        std::fprintf(stderr,
                     "quillfray2: the profile %s cannot be read (%s); the game runs on the "
                     "factory settings and keeps nothing\n",
                     path.c_str(), UnreadableWhy(outcome.error));
    }
    if (outcome.found == sys::ProfileFound::Damaged && !(ProblemsSaid & kSaidDamaged)) {
        ProblemsSaid |= kSaidDamaged;
        std::fprintf(stderr,
                     "quillfray2: the profile %s is damaged; only the values before the damage "
                     "were read\n",
                     path.c_str());
    }
    return read;
}

int ReadSettingsRegistry() {
    sys::ProfileValues values;
    if (!ReadProfileValues(&values)) {
        // Nothing was read, so the records keep their contents and the unread bits alone tell the
        // later reset what to replace.
        Profile.ProfileRegistry.unread = UnreadEverything;
        return -1;
    }
    return ReadSettingsValues(values);
}

bool StoreSettingsValues(sys::ProfileValues* values) {
    // Written from copies: the live records keep their in-memory form throughout.
    const std::array<uint8_t, kConfigRecordBytes> config =
        StoredConfig(Profile.ProfileRegistry.config);
    const std::array<uint8_t, kConfigIRecordBytes> configI =
        StoredConfigI(Profile.ProfileRegistry.configI);
    uint8_t window[4];
    PutI32(window, Profile.InWindow);
    const auto& config2 = Profile.ProfileRegistry.config2;
    // Every set is tried: one that finds the store full does not keep the others back.
    bool stored = sys::ProfileSet(values, kProfileConfigValue, config.data(), config.size());
    stored &= sys::ProfileSet(values, kProfileConfig2Value, config2.data(), config2.size());
    stored &= sys::ProfileSet(values, kProfileConfigIValue, configI.data(), configI.size());
    stored &= sys::ProfileSet(values, kProfileInWindowValue, window, sizeof window);
    // False when at least one set failed, even if the others went in.
    return stored;
}

int WriteSettingsRegistry() {
    // Values this store does not know (another version's) are kept.
    sys::ProfileValues values;
    // The store is read again before writing, so that values not set here, such as the directory,
    // the server and the score addend, go back unchanged. If it cannot be read, nothing is
    // written.
    if (!ReadProfileValues(&values)) return -1;
    const bool stored = StoreSettingsValues(&values);
    bool movedAside = false;
    // Written even when a set failed, so the values that did fit are kept; the result is still -1
    // in that case.
    const bool written = sys::ProfileWrite(values, &movedAside);
    if (movedAside && !(ProblemsSaid & kSaidMovedAside)) {
        ProblemsSaid |= kSaidMovedAside;
        const std::string path = sys::ProfileFilePath();
        std::fprintf(stderr, "quillfray2: %s was not a profile; it was moved aside to %s\n",
                     path.c_str(), sys::ProfileBadFilePath(path).c_str());
    }
    if (!written || !stored) {
        std::fprintf(stderr,
                     "quillfray2: the profile could not be written; settings are not kept\n");
        return -1;
    }
    return 0;
}

// Carries on after a failed read: the block is then decoded from whatever the records hold and
// brought into range. The returned code is that of the read, and the unread bits stay set for
// ResetUnreadSettingsToDefaults.
int LoadSettings() {
    const int result = ReadSettingsRegistry();
    Profile.SettingsBlock = DecodeSettingsRecord(Profile.ProfileRegistry.config2.data());
    KeepSettingsInRange(&Profile.SettingsBlock);
    // Taken after the range check, so the value is 0 to 2 and fits the narrower type.
    Profile.MusicModePlaying = static_cast<int16_t>(Profile.SettingsBlock.musicMode);
    CopyText(Profile.ProfileName, sizeof Profile.ProfileName, StoredProfileText(ProfileText::Name));
    CopyText(Profile.ProfileCity, sizeof Profile.ProfileCity, StoredProfileText(ProfileText::City));
    CopyText(Profile.ProfileEmail, sizeof Profile.ProfileEmail,
             StoredProfileText(ProfileText::Email));
    // A name that starts with what the transform makes of a zero byte was never set.
    for (ProfileText which : {ProfileText::LastHighScoreName, ProfileText::Nickname}) {
        if (static_cast<uint8_t>(StoredProfileText(which)[0]) == ScrambleRecordByte(0))
            StoreProfileText(which, "");
    }
    CopyText(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName,
             StoredProfileText(ProfileText::LastHighScoreName));
    CopyText(Profile.PlayerNickname, sizeof Profile.PlayerNickname,
             StoredProfileText(ProfileText::Nickname));
    // Whatever the profile says, this slot holds Escape after a load.
    Profile.SettingsBlock.keyCodes[kEscapeKeySlot] = kKeyEscape;
    return result;
}

int SaveSettings() {
    // The pages are read before the block is encoded, so what they change in it is part of this
    // save.
    if (ProfileFrontEndCalls.readSettingsPage)
        for (int page : kSaveSettingsPageOrder) ProfileFrontEndCalls.readSettingsPage(page);
    EncodeSettingsRecord(Profile.SettingsBlock, Profile.ProfileRegistry.config2.data());
    // The nickname is the one text copied back from Profile here. A change to the name, city,
    // e-mail or last high score name must go through StoreProfileText to be saved.
    StoreProfileText(ProfileText::Nickname, Profile.PlayerNickname);
    return WriteSettingsRegistry();
}

// Rebuilds the three records and writes them; InWindow, the directory and the server address keep
// their values.
void ResetSettingsToDefaults() {
    DefaultConfigRecord();
    DefaultConfigIRecord();
    DefaultSettingsRecord();
    WriteSettingsRegistry();
}

void ResetUnreadSettingsToDefaults() {
    const unsigned unread = Profile.ProfileRegistry.unread;
    // With this bit set the single bits need no look: all three records are rebuilt, and the full
    // reset does its own write.
    if (unread & UnreadKey) {
        ResetSettingsToDefaults();
        return;
    }
    if (unread & UnreadConfig) DefaultConfigRecord();
    if (unread & UnreadConfigI) DefaultConfigIRecord();
    if (unread & UnreadConfig2) DefaultSettingsRecord();
    if (unread & UnreadInWindow) Profile.InWindow = 0;
    // Writes even when no bit was set. The unread bits are not cleared here; the next read does
    // that.
    WriteSettingsRegistry();
}

sys::ProfileCreateResult CreateProfileKeyIfMissing() {
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    // A path that would leave no room for its terminator is dropped whole, not cut, since a
    // shortened path would name another folder.
    if (error || directory.size() >= kDirectoryValueBytes) directory.clear();
    sys::ProfileValues values;
    sys::ProfileSetString(&values, kProfileDirectoryValue, directory.c_str());
    sys::ProfileSetString(&values, kProfileServerValue, "");
    const sys::ProfileCreateResult result = sys::ProfileCreate(values);
    if (result == sys::ProfileCreateResult::Failed) {
        const std::string path = sys::ProfileFilePath();
        std::fprintf(stderr, "quillfray2: no profile could be made%s%s; settings are not kept\n",
                     path.empty() ? " (no home folder)" : " at ", path.c_str());
    }
    return result;
}

// Quicksort by falling score, in place. The table must be decoded first, because Get returns the
// raw numbers. Entries with equal scores may change their order.
void SortHighScores(int first, int last, const HighScoreTable& table) {
    if (first < 0 || last >= kHighScoreEntryCount || first >= last) return;
    int i = first;
    int j = last;
    // Held as a value, since the swaps may move the middle entry elsewhere.
    const int32_t pivot = table.Get((first + last) / 2).score;
    do {
        while (table.Get(i).score > pivot) ++i;
        while (pivot > table.Get(j).score) --j;
        // Equal scores are swapped as well, so both indexes advance each round and the scans stay
        // inside the range. With 500, 900, 700 the pivot is 900: the first swap gives 900, 500,
        // 700, and the right part is then sorted to 700, 500.
        if (i <= j) {
            SwapEntries(table, i, j);
            ++i;
            --j;
        }
    } while (i < j);
    // If the loop ends with i equal to j, that entry lies in both parts. Sorting the left part
    // first leaves its lowest score there, and the right part then takes it in.
    if (first < j) SortHighScores(first, j, table);
    if (i < last) SortHighScores(i, last, table);
}

// Replaces the entry at index and sorts the table, so the new entry may end up in another row. An
// index outside the table is ignored, and the name is cut to 15 characters.
void InsertHighScore(int index, const char* name, int level, int score,
                     const HighScoreTable& table) {
    if (index < 0 || index >= kHighScoreEntryCount) return;
    // The entry may still be encoded here, but score, level and name are all replaced below; only
    // the submitted flag is kept, and that is never encoded.
    HighScoreEntry e = table.Get(index);
    e.score = score;
    e.level = static_cast<int16_t>(level);
    CopyText(e.name.data(), e.name.size(), name);
    table.Put(index, e);
    // Brings the plain new entry into line with its encoded neighbours, so that the decode of the
    // whole table treats all ten alike.
    EncodeHighScoreEntry(table, index);
    DecodeHighScoreTable(table);
    SortHighScores(0, kHighScoreEntryCount - 1, table);
    EncodeHighScoreTable(table);
}

// The tables are kept in falling order, so the last row holds the lowest score and row 0 the
// highest.
int GetLowestScoreA() {
    return GetScore(HighScoresA, kHighScoreEntryCount - 1);
}
int GetLowestScoreB() {
    return GetScore(HighScoresB, kHighScoreEntryCount - 1);
}
int GetTopScoreA() {
    return GetScore(HighScoresA, 0);
}
int GetTopScoreB() {
    return GetScore(HighScoresB, 0);
}

void FillHighScoreBoardA() {
    FillHighScoreBoard(HighScoresA);
}
void FillHighScoreBoardB() {
    FillHighScoreBoard(HighScoresB);
}
void FillHighScoreBoardC() {
    FillHighScoreBoard(HighScoresC);
}
void FillHighScoreBoardD() {
    FillHighScoreBoard(HighScoresD);
}

// Clears the records, the text copies and the notes of what was said on stderr, but not
// SettingsBlock, MusicModePlaying or the front-end hooks. Zeros are not an empty encoded table:
// until A and B are filled again, their scores decode to -192979.
void ResetProfileStore() {
    SettingsRegistry& r = Profile.ProfileRegistry;
    r.directory.fill(0);
    r.config.fill(0);
    r.configI.fill(0);
    r.config2.fill(0);
    r.unread = 0;
    Profile.InWindow = 0;
    // The loop sees plain pointers, for which sizeof would give the pointer's size, so the field
    // lengths are named outright.
    for (char* text : {Profile.ProfileName, Profile.ProfileCity, Profile.ProfileEmail})
        std::memset(text, 0, kProfileTextBytes);
    for (char* text : {Profile.LastHighScoreName, Profile.PlayerNickname})
        std::memset(text, 0, kProfileNameBytes);
    std::memset(Profile.ServerAddress, 0, sizeof Profile.ServerAddress);
    ScoreAddendKnown = false;
    ScoreAddend = 0;
    ProblemsSaid = 0;
}
