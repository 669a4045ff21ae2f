// The live settings and the profile store.
#pragma once

#include <cstdint>

// minimal until its module lands: the fields read so far, with their factory values.
struct SettingsRecord {
    int32_t difficulty = 1;
    int32_t resolution = 0;
    int32_t detailLevel = 2;
    int32_t musicVolume = 64;    // 0..128
    int32_t effectsVolume = 75;  // a volume 0..127 and a percentage
    int32_t musicMode = 0;       // 0 first set, 1 second set, 2 no music
};

extern SettingsRecord SettingsBlock;
