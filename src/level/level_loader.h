// The level loading driver.
#pragma once

#include <cstdint>

// The settings the level readers scale and choose by.
extern int32_t* DifficultySettingPtr;
extern int32_t* NetOption2Ptr;
extern int32_t* NetOption4Ptr;
extern int32_t* NetPlayerCountPtr;
