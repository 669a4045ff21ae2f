// Star fields.
#pragma once

#include <array>
#include <cstdint>

class StarField {
public:
    void StarFieldInit(int rangeX, int rangeY, int groups, int perGroup, uint16_t tint, int tintLevel);
    void StarFieldLoadPath(const char* fileName);
    void StarFieldUpdate(int dx, int dy);
};

constexpr int StarFieldCount = 5;
extern std::array<StarField, StarFieldCount> StarFields;
