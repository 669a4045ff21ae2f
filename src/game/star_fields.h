// Star fields.
#pragma once

#include <array>
#include <cstdint>

class StarField {
public:
    void StarFieldInit(int rangeX, int rangeY, int groups, int perGroup, uint16_t tint, int tintLevel);
    void StarFieldLoadPath(const char* fileName);
    void StarFieldUpdate(int dx, int dy);
    // The field starts again from its path's first point at (x, y).
    void StarFieldRestart(int x, int y);
    // Into the locked render target.
    void StarFieldDraw(int pitch, uint16_t* pixels);
};

constexpr int StarFieldCount = 5;
extern std::array<StarField, StarFieldCount> StarFields;
