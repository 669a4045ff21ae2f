// Star fields: trails of twinkling sparkles that fly along a recorded path over the play
// scene. Five fields live for the whole run; start-up initialises them and loads their
// paths, the STARS recipe command restarts one, the logic step moves them and the render
// callback draws them into the locked render target. All storage is inside the object.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/pixel_kernels.h"

constexpr int kStarGroupMax = 25;
constexpr int kStarsPerGroupMax = 2;
constexpr int kStarFrameCount = 10;
constexpr int kStarImageBytes = 10000;
constexpr int kStarImageWords = kStarImageBytes / 2;
constexpr int kStarRingSize = 256;

constexpr int kStarLifeMin = 1;
constexpr int kStarLifeMax = 21;
// A frame of p pixels shrinks at life l to at most p x l x l / 10000 pixels: over every life,
// p x (1 + 4 + ... + 441) / 10000 at most.
constexpr int StarShrinkBoxesPerFrame() {
    int squares = 0;
    for (int l = kStarLifeMin; l <= kStarLifeMax; ++l) squares += l * l;
    return (kStarImageWords - 2) * squares / 10000 + 1;
}
constexpr int kStarShrinkBoxes = StarShrinkBoxesPerFrame() * kStarFrameCount;

// The star path file: points of u16 x then u16 y from offset 0, the count as a u16 at
// kStarPathCountOffset; the count slot is point 511's x, so a path has at most 511 points.
constexpr int kStarPathBytes = 2048;
constexpr int kStarPathCountOffset = 2044;
constexpr int kStarPathMaxPoints = 511;

enum class StarPathCheck { Ok, WrongSize, BadCount };
// How the game reads a path entry of `size` bytes: Ok with its point count, or why it is
// refused (the entry must be exactly kStarPathBytes, the count within 1..kStarPathMaxPoints).
StarPathCheck CheckStarPath(const uint8_t* bytes, size_t size, int* count);
const char* StarPathCheckText(StarPathCheck check);

struct StarRecord {
    int x = 0, y = 0;  // offset from the group's position
    int life = 0;      // 1..21: percent of the frame's size, and blending level
    int frame = 0;     // 0..9
    int phase = 0;     // 0 shrinking, 1 growing
    int period = 2;    // steps per picture change, 2..13
    int state = 0;     // 0 live, 1 ending, 2 gone
};

constexpr int kStarLive = 0;
constexpr int kStarEnding = 1;
constexpr int kStarGone = 2;

struct StarPoint {
    uint16_t x = 0, y = 0;
};

class StarField {
public:
    StarField() = default;
    virtual ~StarField() = default;

    void StarFieldInit(int rangeX, int rangeY, int groups, int perGroup, uint16_t tint,
                       int tintLevel);
    void StarFieldLoadPath(const char* fileName);
    // The field starts again from its path's first point at (x, y); a field without a
    // readable path stays still.
    void StarFieldRestart(int x, int y);
    void StarFieldUpdate(int dx, int dy);
    // Into the locked render target (pitch in pixels).
    void StarFieldDraw(int pitch, uint16_t* pixels);

    uint16_t groups = 0;
    uint16_t starsPerGroup = 0;
    uint16_t frameCounter = 0;
    uint16_t playing = 0;
    uint16_t pathIndex = 0;
    int rangeX = 0, rangeY = 0;
    int ringSize = kStarRingSize;
    int ringWriteIndex = 0;
    int originX = 0, originY = 0;
    std::array<StarPoint, kStarRingSize> ring{};
    std::array<uint16_t, kStarGroupMax> readIndex{};
    std::array<uint16_t, kStarGroupMax> pending{};
    std::array<std::array<uint16_t, kStarImageWords>, kStarFrameCount> frames{};
    // Each frame's shrink boxes at every life a star can have, made once it is tinted: a star
    // is drawn from them instead of walking its whole frame (offset -1: shrink the frame).
    std::array<ShrinkBox, kStarShrinkBoxes> shrinkBoxes{};
    std::array<std::array<int, kStarLifeMax + 1>, kStarFrameCount> shrinkBoxAt{};
    std::array<uint16_t, kStarImageWords> workA{};
    std::array<uint16_t, kStarImageWords> workB{};
    std::array<uint8_t, kStarPathBytes> path{};
    uint16_t pathLength = 0;
    std::array<std::array<StarRecord, kStarsPerGroupMax>, kStarGroupMax> stars{};

private:
    void RandomizeStar(int g, int s);
    void SeedStars();
    void PulseStep(StarRecord& star, int g, int s);
    StarPoint PathPoint(int index) const;
    void DrawGroup(int x, int y, int g, int pitch, uint16_t* pixels);
    void LoadFrame(int k);
    void MakeShrinkBoxes();
};

constexpr int kStarFieldCount = 5;
// No reset: start-up loads the fields' paths and frames once (InitStarFields).
struct StarFieldsState {
    std::array<StarField, kStarFieldCount> StarFields;
};
extern StarFieldsState StarFieldSet;
// Start-up: the five fields initialised and their paths loaded from the global archive.
void InitStarFields();
