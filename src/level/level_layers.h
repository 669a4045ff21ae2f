// The level's parallax layers and their images.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/camera_position.h"

constexpr int kLevelLayerCount = 30;
constexpr int kLayerTileGrid = 30;  // tiles each way at most
constexpr int kLayerTileSize = 256;

// The layer image file: a 20-byte header, a directory of 32-byte tile entries, encoding-3
// pixel blocks (6-byte head) and an alpha part.
constexpr uint32_t kLayerImageHeaderSize = 20;
constexpr uint32_t kLayerTileEntrySize = 32;
constexpr uint32_t kRle16BlockHeaderSize = 6;
constexpr int kLayerAlphaRows = 16;
constexpr int kLayerAlphaColumns = 17;

template <typename T>
using LayerTileTable = std::array<std::array<T, kLayerTileGrid>, kLayerTileGrid>;

struct LevelLayer {
    float scrollX = 0.0f;  // tenths of a pixel
    float scrollY = 0.0f;
    int depth = 0;
    int factorX = 0;  // 16 moves with the camera one to one
    int factorY = 0;
    int extentX = 0;  // tenths of a pixel
    int extentY = 0;
    int imageHeight = 0;
    int imageWidth = 0;
    int offsetX = 0;
    int offsetY = 0;  // -1 for BOTTOM until the load places it
    int alphaKind = 0;
    int collisionKind = 0;  // 0 none, 1 can be shot away, 2 solid
    int flightState = 0;    // 1 shot away, 2 gone
    int flightSpeedX = 0;
    int flightSpeedY = 0;
    int cloud = 0;
    int driftPeriod = 0;
    int extent480Y = 0;
    int bottomShift = 0;
    int sky = 0;
    int tilesAcross = 0;
    int tilesDown = 0;
    int flightSound = -1;
    LayerTileTable<int> tileSlot{};
    LayerTileTable<int> tileX{};
    LayerTileTable<int> tileY{};
    LayerTileTable<int> tileWidth{};
    LayerTileTable<int> tileHeight{};
    LayerTileTable<int> tilePitch{};
    uint8_t waterMaskLoaded = 0;
    uint8_t metalMaskLoaded = 0;
    uint8_t* waterMask = nullptr;
    uint8_t* metalMask = nullptr;
    uint8_t shootSign = 0;
    LayerTileTable<uint8_t> tileEmpty{};
};

// The layer image names of [LAYERS], upper-cased.
constexpr int kLayerFileNameSize = 32;

struct LevelLayersState {
    std::array<LevelLayer, kLevelLayerCount> LevelLayers{};
    int LayerCount = 0;
    int MainLayer = 0;

    char LayerFileNames[kLevelLayerCount][kLayerFileNameSize] = {};
    std::array<uint8_t*, kLevelLayerCount> LayerImages{};
    std::array<uint32_t, kLevelLayerCount> LayerImageSizes{};  // bytes loaded
    std::array<uint8_t, kLevelLayerCount> LayerImageOwned{};
    std::array<uint32_t, kLevelLayerCount> LayerAlphaOffset{};
    // Bytes loaded into each mask buffer.
    std::array<uint32_t, kLevelLayerCount> WaterMaskSizes{};
    std::array<uint32_t, kLevelLayerCount> MetalMaskSizes{};
};
extern LevelLayersState LayerTables;

// The section sets the size of the scrollable level, ScrollWidth and ScrollHeight, and the
// starting CameraX and CameraY (graphics/camera_position.h).

void ParseLayersSection(int script);
// Loads every layer's image file from the level archive and checks it.
void LoadLayerImages();
// 0 when the layer image file can be built from (header, tile counts, directory, blocks,
// alpha offset all inside its size bytes), else -1.
int CheckLayerImage(const uint8_t* image, uint32_t size);
// Places the layers declared BOTTOM on the layer's bottom edge.
void PlaceBottomLayers();
// Frees the layer images and masks, clears the names.
void FreeLayerImages();
// Every field back to its start-up value, in place (tests).
void ResetLevelLayersState();

// The world bounds seen at a depth, widened by a margin in pixels.
int LayerMinX(int margin, int depth);
int LayerMaxX(int margin, int depth);
int LayerMinY(int margin, int depth);
int LayerMaxY(int margin, int depth);
