/*
 * Loads the art and sounds used during play from the global and language archives and keeps them
 * in shared tables. LoadGameplayAssets fills the sounds, gun frames, decal pictures and impact
 * decals. HUD pictures take two steps: LoadHudSprites stores the raw files by slot, then
 * MakeHudSpriteFrames turns the accepted ones into frames, which GetHudSprite hands out;
 * ReloadHudSprite repeats both steps for one slot. HudSpriteName is the single place where a slot
 * becomes a file name and an archive. Text pictures have their own load and release pair.
 */
#include "game/gameplay_assets.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/scene_effects.h"
#include "game/sprite_holders.h"
#include "game/weapons.h"
#include "graphics/outlined_text.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "level/level_resources.h"
#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

GameplayAssetsState GameplayAssets;

namespace {

// The HUD files as frames, made once they are loaded.
std::array<SpriteFrame*, kHudSpriteCount> HudSpriteFrames{};

// Nulling each pointer makes GetHudSprite answer null with zero sizes until frames are made again.
// The raw files in HudSpriteTable stay, so MakeHudSpriteFrames can rebuild from them without the
// archive.
void FreeHudSpriteFrames() {
    for (SpriteFrame*& f : HudSpriteFrames) {
        FreeSpriteFrame(f);
        f = nullptr;
    }
}

}  // namespace

// Each row is first slot, name format, first file number, slot count and archive (1 for the
// language archive). Slot 25 falls in the row starting at 22, so its number is 1 + 3 and its file
// BLT\P\PISTOLET0004.SPR. The rows leave gaps, such as slots 38 to 42, which have no file.
const std::array<HudSpriteRun, kHudSpriteRunCount> kHudSpriteRuns = {{
    {12, "CYFRY\\%d.SPR", 0, 10, 0},
    {22, "BLT\\P\\PISTOLET%04d.SPR", 1, 16, 0},
    {43, "BLT\\SG\\shell%04d.SPR", 1, 16, 0},
    {64, "BLT\\SMG\\UZI%04d.SPR", 1, 16, 0},
    {85, "BLT\\MG\\CHAIN%04d.SPR", 1, 16, 0},
    {106, "BLT\\LASER\\%d.SPR", 1, 16, 0},
    {127, "BLT\\FLAMER\\%d.SPR", 1, 16, 0},
    {148, "BUDZIK\\budzik%d.SPR", 1, 12, 0},
    {160, "BUDZIK\\dzwoni%d.SPR", 1, 12, 0},
    {172, "TERM\\TERMOMETR%d.SPR", 0, 10, 0},
    {182, "TERM\\TERM_DYMI%d.SPR", 0, 8, 0},
    {202, "FRANK\\D07300%02d.SPR", 1, 16, 0},
    {218, "LOGO.SPR", 0, 1, 1},
    {219, "KURA\\TRO20I%02d.SPR", 1, 12, 0},
    {231, "KURAS\\TRO20I0%d.SPR", 2, 8, 0},
    {239, "JAJKO\\JAJKO%d.SPR", 0, 10, 0},
    {249, "DECHA.SPR", 0, 1, 0},
    // The weapon icons: two runs of six names, the second with "1" before ".SPR".
    {0, nullptr, 0, 6, 0},
    {6, nullptr, 1, 6, 0},
}};

namespace {

// The order is the slot order inside both icon runs, so moving a name changes the icons of two
// slots.
constexpr std::array<const char*, 6> kWeaponIconNames = {"PISTOLET", "SHOTGUN", "UZI",
                                                         "KARABIN",  "LASER",   "MIOTACZ"};

// A frame or picture entry in a buffer of its own: its size rounded down to even + 4
// bytes, never less than minimum. A missing entry has gone through the I/O error box.
std::vector<uint8_t> LoadEntry(int archive, const char* name, int minimum) {
    const int size = PakFileSize(archive, name);
    if (size < 0) return {};
    // A 7-byte file gets 7 / 2 * 2 + 4 = 10 bytes; the bytes past the file's end stay zero.
    size_t room = static_cast<size_t>(size) / 2 * 2 + 4;
    if (room < static_cast<size_t>(minimum)) room = static_cast<size_t>(minimum);
    std::vector<uint8_t> buffer(room, 0);
    LoadPakFileCounted(archive, name, buffer.data(), size);
    return buffer;
}

// Files are numbered from 1 but stored from 0. A missing file still adds an empty buffer, so index
// n - 1 keeps belonging to file n.
void LoadFrameRun(FrameBuffers& frames, const char* format, int count, int bytes) {
    frames.clear();
    for (int n = 1; n <= count; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, format, n);
        frames.push_back(LoadEntry(Startup.GlobalPak, name, bytes));
    }
}

// One row of the sound table: a name format with one number, the first number and how
// many; the ids land in consecutive ints.
struct SoundRow {
    // May hold no number at all, as in "BOMBA.WAV"; snprintf then ignores the extra argument, and
    // count must be 1 or the same file would be loaded again for each id.
    const char* format;
    int first;
    int count;
    int* ids;
};

// The caller must provide room for count ints at ids, since the writes are not checked against the
// array behind it.
void LoadSoundRow(const SoundRow& row) {
    for (int k = 0; k < row.count; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, row.format, row.first + k);
        row.ids[k] = LoadSound(Startup.GlobalPak, name);
    }
}

// Entry w - 1 belongs to weapon w of WeaponSoundTable, which is filled from 1 to 6; entry 0 is
// left alone.
constexpr std::array<const char*, 6> kWeaponSoundStems = {"pistol",  "shotgun", "SUBMGUN",
                                                          "MINIGUN", "LASER",   "FLAMER"};

void LoadSounds() {
    LoadSoundRow({"RICOCHET%02d.WAV", 1, 3, HitTests.RicochetSounds.data()});
    for (int w = 1; w <= 6; ++w) {
        WeaponSounds& sounds = Weapons.WeaponSoundTable[w];
        const char* stem = kWeaponSoundStems[w - 1];
        // Weapon 4 alone gets a trailing R, giving "MINIGUN_sh.wavR". The table keeps the bare
        // name, and the GUNSFX folder is added only in the path used for loading.
        std::snprintf(sounds.shotName, sizeof sounds.shotName, "%s_sh.wav%s", stem,
                      w == 4 ? "R" : "");
        std::snprintf(sounds.emptyName, sizeof sounds.emptyName, "%s_ts.wav", stem);
        std::snprintf(sounds.reloadName, sizeof sounds.reloadName, "%s_rl.wav", stem);
        char path[64];
        std::snprintf(path, sizeof path, "GUNSFX\\%s", sounds.shotName);
        sounds.shot = LoadSound(Startup.GlobalPak, path);
        std::snprintf(path, sizeof path, "GUNSFX\\%s", sounds.emptyName);
        sounds.empty = LoadSound(Startup.GlobalPak, path);
        std::snprintf(path, sizeof path, "GUNSFX\\%s", sounds.reloadName);
        sounds.reload = LoadSound(Startup.GlobalPak, path);
    }
    const SoundRow singles[] = {
        {"PLUSK1.WAV", 0, 1, &HitTests.SplashSound},
        {"UBOTBONUS.WAV", 0, 1, &GameplayAssets.BonusSound},
        {"PACZKA.WAV", 0, 1, &GameplayAssets.PackageSound},
        {"JIGGLE_08.WAV", 0, 1, &GameplayAssets.JiggleSound},
        {"BONUS07.WAV", 0, 1, &GameplayAssets.Bonus07Sound},
        {"PACZKAZ.WAV", 0, 1, &GameplayAssets.PackageDropSound},
        {"VOLTEST.WAV", 0, 1, &GameplayAssets.VolumeTestSound},
        {"BUDZIK2.WAV", 0, 1, &GameplayAssets.AlarmClockSound},
        {"GWIZDEK.WAV", 0, 1, &GameplayAssets.WhistleSound},
        {"MENUITEM%d.WAV", 0, 2, GameplayAssets.MenuItemSounds.data()},
        {"BOMBA.WAV", 0, 1, &GameplayAssets.BombSounds[0]},
        {"BOMBA.WAV", 0, 1, &GameplayAssets.BombSounds[1]},
        {"TARCZA.WAV", 0, 1, &GameplayAssets.ShieldSound},
        {"FRANK%02d.WAV", 1, 9, GameplayAssets.MascotSounds.data()},
        {"EGG%02d.WAV", 1, 5, GameplayAssets.EggSounds.data()},
    };
    for (const SoundRow& row : singles) LoadSoundRow(row);
    LevelResources.BombSoundName = "BOMBA.WAV";
}

// The picture in a buffer, or null when the buffer does not hold a whole picture with pixels.
const uint8_t* Image8In(const std::vector<uint8_t>& buffer) {
    // The check has to come first: an empty or short buffer is turned away here, before the two
    // 16-bit header words are read. A zero in either word also gives null.
    if (CheckImage8(buffer.data(), buffer.size()) != 0) return nullptr;
    return LoadU16(buffer.data()) && LoadU16(buffer.data() + 2) ? buffer.data() : nullptr;
}

}  // namespace

// The stored pointers lead into the AimSignFrames buffers, so this must run again whenever those
// are reloaded. Flash and splash pictures both count from frame 0 and share the same buffers; the
// hole picture is the frame at index kDecalFlashFrames. An index past the loaded frames gives
// null.
void SetDecalPictures() {
    auto frame = [](size_t i) {
        return i < GameplayAssets.AimSignFrames.size() ? Image8In(GameplayAssets.AimSignFrames[i])
                                                       : nullptr;
    };
    for (size_t i = 0; i < SceneEffects.DecalFlashFrames.size(); ++i)
        SceneEffects.DecalFlashFrames[i] = frame(i);
    for (size_t i = 0; i < SceneEffects.SplashFrames.size(); ++i)
        SceneEffects.SplashFrames[i] = frame(i);
    SceneEffects.DecalHoleImage = frame(kDecalFlashFrames);
}

// The answer sits in one static buffer that the next call overwrites, so it must be used or copied
// before then. A slot outside the runs gives an empty name and archive 0.
const char* HudSpriteName(int slot, int* archive) {
    static char name[64];
    name[0] = '\0';
    if (archive) *archive = 0;
    for (const HudSpriteRun& run : kHudSpriteRuns) {
        if (run.count <= 0 || slot < run.firstSlot || slot >= run.firstSlot + run.count) continue;
        const int k = slot - run.firstSlot;
        // In rows without a format, firstNumber is not a number but the choice of variant: slot 2
        // gives GUNS\UZI.SPR and slot 8, with k = 2 in the second run, gives GUNS\UZI1.SPR.
        if (!run.format) {
            std::snprintf(name, sizeof name, "GUNS\\%s%s.SPR", kWeaponIconNames[k],
                          run.firstNumber ? "1" : "");
        } else {
            std::snprintf(name, sizeof name, run.format, run.firstNumber + k);
        }
        if (archive) *archive = run.archive;
        break;
    }
    return name;
}

void LoadGameplayAssets() {
    LoadSounds();
    // Taken after LoadSounds, so the mark is the next id once the sounds above have been loaded;
    // moving it earlier would put them on the level's side of the mark.
    LevelResources.FirstLevelSoundId = LevelResources.NextSoundId;

    LoadFrameRun(GameplayAssets.CrosshairFrames, "SG\\CELOWNIK1B_F%02d.SPR", 7, 6400);
    LoadFrameRun(GameplayAssets.GunFrames[0], "SG\\SHOTGUN_F%02d.SPR", 7, 6400);
    LoadFrameRun(GameplayAssets.GunFrames[1], "SG\\RABINPOZIOM_F%02d.SPR", 7, 6400);
    LoadFrameRun(GameplayAssets.GunFrames[2], "SG\\LASER_F%02d.SPR", 8, 6400);
    LoadFrameRun(GameplayAssets.GunFrames[3], "SG\\MINIGUN_F%02d.SPR", 7, 6400);
    LoadFrameRun(GameplayAssets.GunFrames[4], "SG\\MIOTACZ_F%02d.SPR", 7, 6400);
    LoadFrameRun(GameplayAssets.FlamerMotionFrames, "SG\\MIOTACZRUCH_F%02d.SPR", 7, 4100);
    MakeCrosshairFrames();
    LoadFrameRun(GameplayAssets.AimSignFrames, "STRZALM_F%02d.B8", 10, 3000);
    // Must follow the load of AimSignFrames, which replaces the buffers these pointers lead into.
    SetDecalPictures();
    LoadFrameRun(GameplayAssets.TwentyFrames, "20_F%02d.B8", 9, 6000);

    static std::array<std::array<uint16_t, 1300>, kImpactDecalCount> decalBuffers;
    for (int i = 0; i < kImpactDecalCount; ++i) {
        ImpactDecal& d = HitTests.ImpactDecals[i];
        // The sprite is made on the first call only and decodes into static storage, which
        // outlives it. Later calls keep both and just reset the decal's use mark and saved pixels.
        if (!d.sprite) {
            d.sprite = new Sprite(0);
            d.sprite->decodeBuffer = decalBuffers[i].data();
            d.sprite->decodeBufferWords = decalBuffers[i].size();
        }
        d.inUse = 0;
        d.savedPixels.fill(0);
    }

    // Set last, so that anything the loading above added to the counters is wiped and level
    // progress starts from zero.
    LevelResources.LevelProgressOn = 1;
    LevelResources.LoadingFileCount = 0;
    LevelResources.LoadingPercent = 0;
}

void LoadHudSprites() {
    for (int slot = 0; slot < kHudSpriteCount; ++slot) {
        int archive = 0;
        const char* name = HudSpriteName(slot, &archive);
        // A slot in a gap between the runs is skipped and keeps what its table entry held.
        if (name[0] == '\0') continue;
        GameplayAssets.HudSpriteTable[slot] =
            LoadEntry(archive == 1 ? Startup.LanguagePak : Startup.GlobalPak, name, 0);
    }
    MakeHudSpriteFrames();
}

void MakeHudSpriteFrames() {
    FreeHudSpriteFrames();
    for (size_t slot = 0; slot < HudSpriteFrames.size(); ++slot) {
        const std::vector<uint8_t>& file = GameplayAssets.HudSpriteTable[slot];
        // A missing or rejected file leaves its slot null rather than stopping the rest.
        if (!file.empty() && CheckSpriteFrame(file.data(), file.size()) == 0)
            HudSpriteFrames[slot] =
                CreateSpriteFrame(file.data(), static_cast<uint32_t>(file.size()));
    }
}

// Replaces one HUD picture while the others stay. Every step that can fail to deliver the file
// comes before the old frame is freed, so a missing or unreadable file leaves the old picture in
// place. A file that was read but is rejected by CheckSpriteFrame leaves the slot without a frame.
void ReloadHudSprite(int slot) {
    if (slot < 0 || slot >= kHudSpriteCount) return;
    int archive = 0;
    const char* name = HudSpriteName(slot, &archive);
    const int pak = archive == 1 ? Startup.LanguagePak : Startup.GlobalPak;
    // Asking for existence first lets a missing file pass quietly, since PakFileSize would raise
    // the I/O error box.
    if (name[0] == '\0' || PakFileExists(pak, name) != 1) return;
    const int size = PakFileSize(pak, name);
    if (size < 0) return;
    std::vector<uint8_t> file(static_cast<size_t>(size) / 2 * 2 + 4, 0);
    if (LoadPakFile(pak, name, file.data(), size) < 0) return;
    const size_t at = static_cast<size_t>(slot);
    FreeSpriteFrame(HudSpriteFrames[at]);
    HudSpriteFrames[at] = nullptr;
    GameplayAssets.HudSpriteTable[at] = std::move(file);
    // After the move the bytes belong to the table and the local vector is empty, so the check and
    // the new frame must read from here.
    const std::vector<uint8_t>& held = GameplayAssets.HudSpriteTable[at];
    if (CheckSpriteFrame(held.data(), held.size()) == 0)
        HudSpriteFrames[at] = CreateSpriteFrame(held.data(), static_cast<uint32_t>(held.size()));
}

// The frame stays owned by the table: a reload of its slot, a rebuild or a reset frees it, so
// callers should fetch it again rather than keep it. Both size pointers must be valid, as they are
// written even when the answer is null.
SpriteFrame* GetHudSprite(int n, int* width, int* height) {
    SpriteFrame* f = n >= 0 && n < kHudSpriteCount ? HudSpriteFrames[n] : nullptr;
    *width = f ? SpriteFrameWidth(f) : 0;
    *height = f ? SpriteFrameHeight(f) : 0;
    return f;
}

void LoadTextPictures() {
    for (int i = 0; i < kLoadedTextPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PIC\\id%03d.pic", i);
        const int size = PakFileSize(Startup.LanguagePak, name);
        std::vector<uint8_t>& buffer = GameplayAssets.TextPictureTable[i];
        if (size < 0) {
            // A missing file leaves a buffer of no bytes, unlike a rejected one, which gets a 0 by
            // 0 record.
            buffer.clear();
            continue;
        }
        buffer.assign(static_cast<size_t>(size), 0);
        const int read = LoadPakFileCounted(Startup.LanguagePak, name, buffer.data(), size);
        // A picture the drawers cannot walk safely becomes an empty one.
        if (read < 0 || CheckGlyphRecord(buffer.data(), static_cast<size_t>(read)) != 0) {
            // Only a file that was read and then rejected is reported here; a failed read gets the
            // same empty record without this box.
            if (read >= 0) IoErrorBox(-9, name);
            buffer.assign(PlainGlyphRecordBytes(0, 0), 0);
        }
    }
    // The remaining entries come from no file: each gets a zeroed buffer of fixed size, so a
    // repeated load also wipes what was put there.
    for (int i = kLoadedTextPictures; i < kTextPictureCount; ++i)
        GameplayAssets.TextPictureTable[i].assign(kRuntimeTextPictureBytes, 0);
}

void ReleaseTextPictures() {
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity. The
    // entries are then empty until LoadTextPictures runs again.
    for (std::vector<uint8_t>& picture : GameplayAssets.TextPictureTable)
        std::vector<uint8_t>().swap(picture);
}

void PlayGameplaySound(const char* name) {
    const int id = FindLevelSound(name);
    // A name that yields no id from 1 to kLastSoundId plays nothing.
    if (id < 1 || id > kLastSoundId) return;
    SamplePlay(id, ScaleEffectsVolume(100), kBufferCentrePan, 0);
}

void ResetGameplayAssets() {
    // Frees only the frames; the raw files in HudSpriteTable and the other picture buffers are
    // kept. The sound ids below are just set to -1, outside the range of playable ids, without
    // unloading the sounds.
    FreeHudSpriteFrames();
    GameplayAssets.BonusSound = GameplayAssets.PackageSound = GameplayAssets.JiggleSound =
        GameplayAssets.Bonus07Sound = GameplayAssets.PackageDropSound = -1;
    GameplayAssets.VolumeTestSound = GameplayAssets.AlarmClockSound = GameplayAssets.WhistleSound =
        GameplayAssets.ShieldSound = -1;
    GameplayAssets.MenuItemSounds = {-1, -1};
    GameplayAssets.BombSounds = {-1, -1};
    GameplayAssets.MascotSounds.fill(-1);
    GameplayAssets.EggSounds.fill(-1);
    LevelResources.LevelProgressOn = 0;
    LevelResources.LoadingFileCount = 0;
    LevelResources.LoadingPercent = 0;
    LevelResources.LoadingProgressNames.clear();
}
