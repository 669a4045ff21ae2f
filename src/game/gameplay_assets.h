// The assets every level shares: the gameplay sounds, the crosshair, gun and sign frames,
// the HUD sprites and the text pictures; and the loading progress they are counted in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/text_renderer.h"
#include "level/level_resources.h"

// Frame files in buffers of their own (each at least the size the game expects).
using FrameBuffers = std::vector<std::vector<uint8_t>>;

constexpr int kHudSpriteCount = 250;
constexpr int kTextPictureCount = 132;
constexpr int kLoadedTextPictures = 110;
// A run-time slot holds the largest record the text renderer writes.
constexpr int kRuntimeTextPictureBytes = static_cast<int>(kTextRendererMaxRecordBytes);

struct GameplayAssetsState {
    // Sound ids of the gameplay sounds (-1 until loaded). The ricochets, the splash and the
    // weapon sounds live with the weapons and hit tests.
    int BonusSound = -1;        // "UBOTBONUS.WAV"
    int PackageSound = -1;      // "PACZKA.WAV"
    int JiggleSound = -1;       // "JIGGLE_08.WAV"
    int Bonus07Sound = -1;      // "BONUS07.WAV"
    int PackageDropSound = -1;  // "PACZKAZ.WAV"
    int VolumeTestSound = -1;   // "VOLTEST.WAV"
    int AlarmClockSound = -1;   // "BUDZIK2.WAV"
    int WhistleSound = -1;      // "GWIZDEK.WAV"
    std::array<int, 2> MenuItemSounds = {-1, -1};
    std::array<int, 2> BombSounds = {-1, -1};  // the level's and the global one
    int ShieldSound = -1;                      // "TARCZA.WAV"
    std::array<int, 9> MascotSounds{};
    std::array<int, 5> EggSounds{};

    FrameBuffers CrosshairFrames;           // 7
    std::array<FrameBuffers, 5> GunFrames;  // shotgun, sub-machine gun, laser, minigun, flamer
    FrameBuffers FlamerMotionFrames;        // 7
    FrameBuffers AimSignFrames;             // 10 Image8 pictures
    FrameBuffers TwentyFrames;              // 9 Image8 pictures

    // Sprite-frame files by HUD slot; empty for the slots without a file.
    std::array<std::vector<uint8_t>, kHudSpriteCount> HudSpriteTable;
    std::array<std::vector<uint8_t>, kTextPictureCount> TextPictureTable;
};
// Its reset (ResetGameplayAssets) forgets the sounds and keeps the loaded pictures.
extern GameplayAssetsState GameplayAssets;

struct SpriteFrame;
// Entry n of HudSpriteTable as a frame a sprite can take, with its width and height (the
// frame header's); null and 0 x 0 for n outside the table or a slot without a valid frame.
SpriteFrame* GetHudSprite(int n, int* width, int* height);

// One generated run of HUD slots: first slot, the name's format (one number), first
// number, count, and the archive it comes from (0 global, 1 language).
struct HudSpriteRun {
    int firstSlot;
    const char* format;
    int firstNumber;
    int count;
    int archive;
};
constexpr int kHudSpriteRunCount = 19;
extern const std::array<HudSpriteRun, kHudSpriteRunCount> kHudSpriteRuns;
// The file name of a HUD slot, or "" for a slot without one; archive gets 0 or 1.
const char* HudSpriteName(int slot, int* archive);

// Loading progress: level/level_resources.h.

void LoadGameplayAssets();
// The impact decals draw from the aim-sign frames: frames 1..9 are a hole's flash frames
// 0..8, frame 10 the hole burnt into the tile; a splash shows the frames from the first on.
// A frame whose buffer does not hold its whole picture is left out (not drawn).
void SetDecalPictures();
void LoadHudSprites();
// The frames GetHudSprite answers, from HudSpriteTable as it stands (after loading, tests).
void MakeHudSpriteFrames();
// Loads the file of one HUD slot again and replaces its frame (the old one is freed); a slot
// whose archive lacks the file keeps what it has.
void ReloadHudSprite(int slot);
void LoadTextPictures();
void ReleaseTextPictures();
// Plays a loaded gameplay sound by file name at the effects volume.
void PlayGameplaySound(const char* name);

// Back to the start-up state (tests).
void ResetGameplayAssets();
