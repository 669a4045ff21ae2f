// The input is the profile store's file; its settings record, when one is read, runs through
// what the flow makes of the options: the network game's level, clock and clock text, and the
// highest level reached.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "game/level_flow.h"
#include "platform/profile_store.h"
#include "sys/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    sys::ProfileValues values;
    if (!sys::ParseProfile(data, size, &values)) return 0;
    uint8_t record[SettingsRecordBytes] = {};
    sys::ProfileQuery(values, "Config2", record, sizeof record);
    const SettingsRecord settings = DecodeSettingsRecord(record);
    const NetworkGameChoice choice = ChooseNetworkGame(settings.netLevel, settings.netGameTime);
    if (choice.level < FirstCampaignLevel || choice.level > LastCampaignLevel) __builtin_trap();
    if (choice.seconds < 60 || LevelTimeTable.size() <= static_cast<size_t>(choice.level))
        __builtin_trap();
    if (std::memchr(choice.clockText, 0, sizeof choice.clockText) == nullptr) __builtin_trap();
    SettingsBlock = settings;
    ClampMaxLevel();
    if (SettingsBlock.highestLevel < 1 || SettingsBlock.highestLevel > 6) __builtin_trap();
    // Encoding what was decoded gives the same record back.
    uint8_t again[SettingsRecordBytes] = {};
    EncodeSettingsRecord(settings, again);
    if (std::memcmp(record, again, sizeof record) != 0) __builtin_trap();
    return 0;
}
