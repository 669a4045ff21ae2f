// The input is the profile store's file. What its reader keeps goes through the store as a
// start-up meets it (read, the unreadable records reset, read again) and is saved; the file
// written must parse whole and keep every value it was given. Its settings record, when one
// is read, also runs through what the flow makes of the options: the network game's level,
// clock and clock text, and the highest level reached.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "game/level_flow.h"
#include "platform/profile_store.h"
#include "sys/profile.h"
#include "sys/profile_manual.h"

namespace {

void CheckFlowOptions(const SettingsRecord& settings) {
    const NetworkGameChoice choice = ChooseNetworkGame(settings.netLevel, settings.netGameTime);
    if (choice.level < kFirstCampaignLevel || choice.level > kLastCampaignLevel) __builtin_trap();
    if (choice.seconds < 60 || LevelFlow.LevelTimeTable.size() <= static_cast<size_t>(choice.level))
        __builtin_trap();
    if (std::memchr(choice.clockText, 0, sizeof choice.clockText) == nullptr) __builtin_trap();
    Profile.SettingsBlock = settings;
    ClampMaxLevel();
    if (Profile.SettingsBlock.highestLevel < 1 || Profile.SettingsBlock.highestLevel > 6)
        __builtin_trap();
}

bool Terminated(const char* text, size_t bytes) {
    return std::memchr(text, 0, bytes) != nullptr;
}

void CheckLoaded() {
    const SettingsRecord& s = Profile.SettingsBlock;
    if (s.difficulty < 0 || s.difficulty > 2 || s.resolution < 0 || s.resolution > 1 ||
        s.detailLevel < 0 || s.detailLevel > 2 || s.musicVolume < 0 || s.musicVolume > 128 ||
        s.effectsVolume < 0 || s.effectsVolume > 100 || s.musicMode < 0 || s.musicMode > 2 ||
        s.highestLevel < 1 || s.highestLevel > kHighestLevelMax ||
        s.keyCodes[kEscapeKeySlot] != kKeyEscape)
        __builtin_trap();
    if (!Terminated(Profile.ProfileName, sizeof Profile.ProfileName) ||
        !Terminated(Profile.ProfileCity, sizeof Profile.ProfileCity) ||
        !Terminated(Profile.ProfileEmail, sizeof Profile.ProfileEmail) ||
        !Terminated(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName) ||
        !Terminated(Profile.PlayerNickname, sizeof Profile.PlayerNickname) ||
        !Terminated(Profile.ServerAddress, sizeof Profile.ServerAddress))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    sys::ProfileValues values;
    sys::ParseProfileValues(data, size, &values);
    uint8_t record[kSettingsRecordBytes] = {};
    if (sys::ProfileQuery(values, "Config2", record, sizeof record)) {
        const SettingsRecord settings = DecodeSettingsRecord(record);
        CheckFlowOptions(settings);
        // Encoding what was decoded gives the same record back.
        uint8_t again[kSettingsRecordBytes] = {};
        EncodeSettingsRecord(settings, again);
        if (std::memcmp(record, again, sizeof record) != 0) __builtin_trap();
    }

    sys::NullProfileReset();
    sys::ProfileWrite(values);
    ResetProfileStore();
    Profile.SettingsBlock = SettingsRecord{};
    if (LoadSettings() != 0) {
        ResetUnreadSettingsToDefaults();
        LoadSettings();
    }
    CheckLoaded();
    FillHighScoreBoardA();
    FillHighScoreBoardD();
    InsertHighScore(9, "FUZZ", 1, GetLowestScoreB(), HighScoresB);
    SaveSettings();

    const std::vector<uint8_t> written = sys::EncodeProfile(sys::NullProfileValues());
    sys::ProfileValues reread;
    if (sys::ParseProfileValues(written.data(), written.size(), &reread) !=
        sys::ProfileParse::Whole)
        __builtin_trap();
    for (const sys::ProfileValue& v : values) {
        const auto kept =
            std::find_if(reread.begin(), reread.end(),
                         [&](const sys::ProfileValue& r) { return r.name == v.name; });
        if (kept == reread.end()) __builtin_trap();
    }
    // Read again, the saved store has all four records.
    ResetProfileStore();
    const int result = LoadSettings();
    if (values.size() + 4 <= sys::kProfileMaxValues && result != 0 && result != -2)
        __builtin_trap();
    CheckLoaded();
    return 0;
}
