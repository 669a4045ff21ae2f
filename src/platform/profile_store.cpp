#include "platform/profile_store.h"

#include "sound/music_manager.h"
#include "sys/profile.h"

SettingsRecord SettingsBlock;
int32_t InWindow = 0;

namespace {

// The stored copy of the settings, refreshed from SettingsBlock only when they are saved.
std::array<uint8_t, SettingsRecordBytes> Config2Record{};
constexpr int EscapeKeySlot = 5;
constexpr uint8_t EscapeScanCode = 0x01;

void PutI32(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// The i32 fields of the record before the key area, in their order from offset 0.
std::array<int32_t*, 17> LeadingFields(SettingsRecord& s) {
    return {&s.difficulty,        &s.resolution,    &s.detailLevel,  &s.musicVolume,
            &s.effectsVolume,     &s.musicMode,     &s.netConnectionType, &s.netGameOption,
            &s.netGameTime,       &s.netChickens,   &s.netSpeed,     &s.netAmmunition,
            &s.netLevel,          &s.reserved[0],   &s.reserved[1],  &s.reserved[2],
            &s.reserved[3]};
}

constexpr size_t HighestLevelOffset = 68;
constexpr size_t KeyCodesOffset = 72;
constexpr size_t KeyRecordsOffset = 92;
constexpr size_t PlayerLimitOffset = 172;

}  // namespace

void EncodeSettingsRecord(const SettingsRecord& settings, uint8_t* out) {
    SettingsRecord s = settings;
    size_t at = 0;
    for (int32_t* field : LeadingFields(s)) {
        PutI32(out + at, *field);
        at += 4;
    }
    PutI32(out + HighestLevelOffset, s.highestLevel);
    for (size_t i = 0; i < s.keyCodes.size(); ++i) out[KeyCodesOffset + i] = s.keyCodes[i];
    for (size_t i = 0; i < s.keyRecords.size(); ++i) out[KeyRecordsOffset + i] = s.keyRecords[i];
    PutI32(out + PlayerLimitOffset, s.netPlayerLimit);
}

SettingsRecord DecodeSettingsRecord(const uint8_t* in) {
    SettingsRecord s;
    size_t at = 0;
    for (int32_t* field : LeadingFields(s)) {
        *field = GetI32(in + at);
        at += 4;
    }
    s.highestLevel = GetI32(in + HighestLevelOffset);
    for (size_t i = 0; i < s.keyCodes.size(); ++i) s.keyCodes[i] = in[KeyCodesOffset + i];
    for (size_t i = 0; i < s.keyRecords.size(); ++i) s.keyRecords[i] = in[KeyRecordsOffset + i];
    s.netPlayerLimit = GetI32(in + PlayerLimitOffset);
    return s;
}

int ReadSettingsRegistry() {
    sys::ProfileValues values;
    if (!sys::ProfileRead(&values)) return -1;
    uint8_t window[4] = {};
    if (!sys::ProfileQuery(values, "InWindow", window, sizeof window)) return -3;
    InWindow = GetI32(window);
    if (!sys::ProfileQuery(values, "Config2", Config2Record.data(), Config2Record.size())) return -5;
    return 0;
}

int WriteSettingsRegistry() {
    // Values this store does not know (a newer version's) are kept.
    sys::ProfileValues values;
    sys::ProfileRead(&values);
    uint8_t window[4];
    PutI32(window, InWindow);
    if (!sys::ProfileSet(&values, "Config2", Config2Record.data(), Config2Record.size()) ||
        !sys::ProfileSet(&values, "InWindow", window, sizeof window) || !sys::ProfileWrite(values))
        return -1;
    return 0;
}

int LoadSettings() {
    const int result = ReadSettingsRegistry();
    SettingsBlock = DecodeSettingsRecord(Config2Record.data());
    MusicModePlaying = static_cast<int16_t>(SettingsBlock.musicMode);
    // Escape always stays the back key.
    SettingsBlock.keyCodes[EscapeKeySlot] = EscapeScanCode;
    return result;
}

void ResetSettingsToDefaults() {
    SettingsBlock = SettingsRecord{};
    EncodeSettingsRecord(SettingsBlock, Config2Record.data());
    WriteSettingsRegistry();
}

int SaveSettings() {
    EncodeSettingsRecord(SettingsBlock, Config2Record.data());
    return WriteSettingsRegistry();
}

void ResetProfileStore() {
    Config2Record.fill(0);
    InWindow = 0;
}

// minimal until its module lands: the high-score tables are empty (lowest 0, top 0).
int GetLowestScoreA() { return 0; }
int GetLowestScoreB() { return 0; }
int GetTopScoreA() { return 0; }
int GetTopScoreB() { return 0; }
