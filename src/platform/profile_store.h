// The profile store: the settings, the window mode and the high-score tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int KeySlotCount = 20;

// The factory key area. The codes are the ones play reads, with the records of slots 11 and
// 12 (fire 1 and 2) already unpacked into mouse buttons 1 and 2; weapons 1-6 on keys 1-6.
constexpr std::array<uint8_t, KeySlotCount> DefaultKeyCodes = {
    0xCB, 0xCD, 0xC8, 0xD0, 0x1C, 0x01, 0x30, 0x19, 0x10, 0x11,
    0x12, 0x01, 0x02, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0F};
constexpr std::array<uint8_t, KeySlotCount * 4> DefaultKeyRecords = {
    0x01, 0xCB, 0x4B, 0x01, 0x01, 0xCD, 0x4D, 0x01, 0x01, 0xC8, 0x48, 0x01, 0x01, 0xD0, 0x50, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x30, 0x30, 0x00, 0x01, 0x19, 0x19, 0x00,
    0x01, 0x10, 0x10, 0x00, 0x01, 0x11, 0x11, 0x00, 0x01, 0x12, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x00, 0x01, 0x03, 0x03, 0x00, 0x01, 0x04, 0x04, 0x00,
    0x01, 0x05, 0x05, 0x00, 0x01, 0x06, 0x06, 0x00, 0x01, 0x07, 0x07, 0x00, 0x01, 0x0F, 0x0F, 0x00};

// The live settings record (stored as "Config2").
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
    std::array<uint8_t, KeySlotCount> keyCodes = DefaultKeyCodes;
    std::array<uint8_t, KeySlotCount * 4> keyRecords = DefaultKeyRecords;
    int32_t netPlayerLimit = 2;
};

extern SettingsRecord SettingsBlock;
// The "InWindow" value: non-zero for a windowed display.
extern int32_t InWindow;

// The stored settings record "Config2": 176 bytes, i32 fields little-endian.
constexpr size_t SettingsRecordBytes = 176;
void EncodeSettingsRecord(const SettingsRecord& settings, uint8_t* out);
SettingsRecord DecodeSettingsRecord(const uint8_t* in);

// The store keeps "InWindow" and "Config2" (the high-score and profile records are not
// stored yet). 0, or -1 no store, -3 "InWindow", -5 "Config2" not read.
int ReadSettingsRegistry();
// 0, or -1 when the store cannot be written.
int WriteSettingsRegistry();
// The read result; SettingsBlock becomes the stored record (zero when none was read).
int LoadSettings();
// The factory settings, written at once.
void ResetSettingsToDefaults();
// Writes SettingsBlock and the window mode; 0, or -1 when the store cannot be written.
int SaveSettings();
// The stored copy back to zero (tests).
void ResetProfileStore();
// minimal until its module lands: the high-score tables are empty (lowest 0, top 0).
int GetLowestScoreA();
int GetLowestScoreB();
int GetTopScoreA();
int GetTopScoreB();
