// The assets every level shares: the gameplay sounds, the crosshair, gun and sign frames,
// the HUD sprites and the text pictures; and the loading progress they are counted in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/text_renderer.h"
#include "level/level_resources.h"

// Sound ids of the gameplay sounds (-1 until loaded). The ricochets, the splash and the
// weapon sounds live with the weapons and hit tests.
extern int BonusSound;        // "UBOTBONUS.WAV"
extern int PackageSound;      // "PACZKA.WAV"
extern int JiggleSound;       // "JIGGLE_08.WAV"
extern int Bonus07Sound;      // "BONUS07.WAV"
extern int PackageDropSound;  // "PACZKAZ.WAV"
extern int VolumeTestSound;   // "VOLTEST.WAV"
extern int AlarmClockSound;   // "BUDZIK2.WAV"
extern int WhistleSound;      // "GWIZDEK.WAV"
extern std::array<int, 2> MenuItemSounds;
extern std::array<int, 2> BombSounds;  // the level's and the global one
extern int ShieldSound;                // "TARCZA.WAV"
extern std::array<int, 9> MascotSounds;
extern std::array<int, 5> EggSounds;

// Frame files in buffers of their own (each at least the size the game expects).
using FrameBuffers = std::vector<std::vector<uint8_t>>;
extern FrameBuffers CrosshairFrames;           // 7
extern std::array<FrameBuffers, 5> GunFrames;  // shotgun, sub-machine gun, laser, minigun, flamer
extern FrameBuffers FlamerMotionFrames;        // 7
extern FrameBuffers AimSignFrames;             // 10 Image8 pictures
extern FrameBuffers TwentyFrames;              // 9 Image8 pictures

constexpr int kHudSpriteCount = 250;
// Sprite-frame files by HUD slot; empty for the slots without a file.
extern std::array<std::vector<uint8_t>, kHudSpriteCount> HudSpriteTable;
struct SpriteFrame;
// Entry n of HudSpriteTable as a frame a sprite can take, with its width and height (the
// frame header's); null and 0 x 0 for n outside the table or a slot without a valid frame.
SpriteFrame* GetHudSprite(int n, int* width, int* height);

constexpr int kTextPictureCount = 132;
constexpr int kLoadedTextPictures = 110;
// A run-time slot holds the largest record the text renderer writes.
constexpr int kRuntimeTextPictureBytes = static_cast<int>(kTextRendererMaxRecordBytes);
extern std::array<std::vector<uint8_t>, kTextPictureCount> TextPictureTable;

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
