/*
 * Reads the [LAYERS] section into LayerTables, loads and checks the layer images, and works out
 * which world coordinates are on screen at a given depth. ParseLayersSection comes first: it fills
 * one record per layer line, then derives the other layers' extents, the scroll size and the
 * starting camera from the main layer. LoadLayerImages works from the file names the parse stored.
 * PlaceBottomLayers has to wait until the image heights are known, and the four bound functions
 * read the scroll size that the parse left in CameraPosition. FreeLayerImages gives back the image
 * and mask buffers held in LayerTables.
 */
#include "level/level_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/camera_position.h"
#include "graphics/sprite_frame.h"
#include "level/content_errors.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/module_state.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "platform/typed_reader.h"

// Holds raw buffers: a layer's masks belong to its record, while an image belongs to the table
// only when its LayerImageOwned mark is set.
LevelLayersState LayerTables;

namespace {

void UpperCase(char* text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// The next word, upper-cased; false at the end of the data (the word is then empty).
bool ReadUpperWord(int script, char* word, size_t capacity) {
    // The terminator goes in before the scan, so a failed read leaves an empty string that the
    // strcmp calls of ReadLayerLine can still compare.
    word[0] = '\0';
    ScanArg arg = MakeScanArg(ScanText{word, capacity});
    if (ScanPakFileArgs(script, "%s", &arg, 1) < 0) return false;
    UpperCase(word);
    return true;
}

// Script numbers are unbounded: products are formed wide and kept modulo 2^32, as int
// arithmetic of the script's own range would keep them.
int Wrap(int64_t value) {
    // The step through uint32_t drops the high half: 3000000000 becomes -1294967296, and
    // 4294967301 (2^32 + 5) becomes 5.
    return static_cast<int>(static_cast<uint32_t>(value));
}

// A word that stands for a number: its leading number, 0 when it has none.
int WordNumber(const char* word, const char* field) {
    int value = 0;
    if (!ScanLeadingInt(word, value)) {
        value = 0;
        NoteScriptWord(word, std::string("not a number (") + field + "): the game takes 0");
    }
    return value;
}

// A mask file of the level archive into a buffer of its size + 16 bytes; nullptr when the
// archive lacks it.
uint8_t* LoadMask(const char* name, uint32_t& size) {
    size = 0;
    if (!PakFileExists(LevelLoader.LevelPak, name)) return nullptr;
    int bytes = PakFileSize(LevelLoader.LevelPak, name);
    // An empty file counts as a missing one, so the caller keeps the layer without a new mask.
    if (bytes <= 0) return nullptr;
    // The parentheses zero the buffer, so the 16 bytes past the file's end read as 0.
    auto* buffer = new uint8_t[static_cast<size_t>(bytes) + 16]();
    if (LoadPakFileCounted(LevelLoader.LevelPak, name, buffer, bytes) != bytes) {
        // Nothing else holds the buffer yet, so it has to be freed before the fatal error leaves
        // the load.
        delete[] buffer;
        LevelFatal(kLoadFailed, name);
    }
    size = static_cast<uint32_t>(bytes);
    return buffer;
}

void LoadWaterMask(int layer, const char* name) {
    LevelLayer& l = LayerTables.LevelLayers[layer];
    uint8_t* mask = LoadMask(name, LayerTables.WaterMaskSizes[layer]);
    if (mask == nullptr) return;
    // The record owns its mask: the previous buffer goes only once a new one is in hand, and
    // FreeLayerImages deletes the last one.
    delete[] l.waterMask;
    l.waterMask = mask;
    l.waterMaskLoaded = 1;
}

void LoadMetalMask(int layer, const char* name) {
    LevelLayer& l = LayerTables.LevelLayers[layer];
    // Same ownership as the water mask, with its own size table and loaded mark.
    uint8_t* mask = LoadMask(name, LayerTables.MetalMaskSizes[layer]);
    if (mask == nullptr) return;
    delete[] l.metalMask;
    l.metalMask = mask;
    l.metalMaskLoaded = 1;
}

// The rest of a layer line after its file name.
void ReadLayerLine(int script, int n, int a, int b) {
    // a and b are the camera's start steps from the section's first line; here they only set the
    // layer's starting scroll.
    LevelLayer& layer = LayerTables.LevelLayers[n];
    char w1[kScriptWordSize];
    char w2[kScriptWordSize];
    // Two words are read before their meaning is known: they are either a mask keyword with its
    // file name or the two scroll factors. With a mask, the factors follow it; without one, these
    // two words are converted instead of being read again.
    ReadUpperWord(script, w1, sizeof w1);
    ReadUpperWord(script, w2, sizeof w2);
    int fx = 0;
    int fy = 0;
    if (std::strcmp(w1, "WATERMASK") == 0) {
        LoadWaterMask(n, w2);
        ReadUpperWord(script, w1, sizeof w1);
        ReadUpperWord(script, w2, sizeof w2);
        // A second mask is looked for only after WATERMASK, so a line with both must name the
        // water mask first.
        if (std::strcmp(w1, "METALMASK") == 0) {
            LoadMetalMask(n, w2);
            fx = ReadScriptIntFrom(script);
            fy = ReadScriptIntFrom(script);
        } else {
            fx = WordNumber(w1, "the scroll factor x");
            fy = WordNumber(w2, "the scroll factor y");
        }
    } else if (std::strcmp(w1, "METALMASK") == 0) {
        LoadMetalMask(n, w2);
        fx = ReadScriptIntFrom(script);
        fy = ReadScriptIntFrom(script);
    } else {
        fx = WordNumber(w1, "the scroll factor x");
        fy = WordNumber(w2, "the scroll factor y");
        layer.waterMaskLoaded = 0;
    }

    layer.factorX = fx;
    layer.factorY = fy;
    layer.flightSound = -1;
    // The product is formed in 64 bits and wrapped before it becomes a float: step 45 at factor 16
    // gives 720.
    layer.scrollX = static_cast<float>(Wrap(int64_t{a} * fx));
    layer.scrollY = static_cast<float>(Wrap(int64_t{b} * fy));
    // A larger factor gives a smaller depth: factor 16 gives 100 - 10 = 90, and factor 160 gives
    // 0. The division truncates, so factor 1 gives 100, the depth BoundScale has to treat
    // specially.
    layer.depth = Wrap(100 - int64_t{fx} * 10 / 16);
    layer.offsetX = ReadScriptIntFrom(script);

    char word[kScriptWordSize];
    ReadUpperWord(script, word, sizeof word);
    // -1 is the mark PlaceBottomLayers looks for, so a row of -1 written in the script is handled
    // as BOTTOM too.
    if (std::strcmp(word, "TOP") == 0)
        layer.offsetY = 0;
    else if (std::strcmp(word, "BOTTOM") == 0)
        layer.offsetY = -1;
    else
        layer.offsetY = WordNumber(word, "TOP, BOTTOM or a row");

    ReadUpperWord(script, word, sizeof word);
    // This word is consumed whatever it says, so a layer without the mark needs a placeholder such
    // as "-", or the layer kind after it would be swallowed here.
    layer.shootSign = std::strcmp(word, "SHOOT_SING") == 0 ? 1 : 0;
    if (!layer.shootSign && std::strcmp(word, "-") != 0)
        NoteScriptWord(word, "not SHOOT_SING (or - for none): the layer takes no bullet holes");

    layer.cloud = 0;
    layer.sky = 0;
    ReadUpperWord(script, word, sizeof word);
    if (std::strcmp(word, "NO_COLLISION") == 0) {
        layer.collisionKind = 0;
    } else if (std::strcmp(word, "TO_SHOOT_L") == 0 || std::strcmp(word, "TO_SHOOT_R") == 0) {
        layer.collisionKind = 1;
        // Index 9 is the last letter of TO_SHOOT_L and TO_SHOOT_R: L gives a speed of +30, R gives
        // -30.
        layer.flightSpeedX = word[9] == 'L' ? 30 : -30;
        char sound[kScriptWordSize];
        ReadUpperWord(script, sound, sizeof sound);
        // The sound is taken from the global archive, unlike the masks, which come from the
        // level's own.
        layer.flightSound = LoadSoundFrom(Startup.GlobalPak, sound);
    } else if (std::strcmp(word, "CLOUD") == 0 || std::strcmp(word, "SKY") == 0) {
        // Both kinds drift and take no shots; the first letter tells which of the two marks to
        // raise.
        layer.collisionKind = 0;
        (word[0] == 'C' ? layer.cloud : layer.sky) = 1;
        layer.driftPeriod = ReadScriptIntFrom(script);
        // The drift rules take the tick modulo the period.
        if (layer.driftPeriod == 0) LevelFatal(kLayerZeroPeriod, LayerTables.LayerFileNames[n]);
    } else {
        layer.collisionKind = 2;
        // The samples' word for a layer whose pixels stop shots.
        if (std::strcmp(word, "SOLID") != 0)
            NoteScriptWord(word,
                           "not a layer kind (NO_COLLISION, SOLID, TO_SHOOT_L, TO_SHOOT_R, "
                           "CLOUD, SKY): the game takes collision kind 2, a layer whose "
                           "pixels stop shots");
    }
    layer.flightState = 0;
    layer.flightSpeedY = 0;
}

// (extent - 10 screen) / main factor x factor + 10 screen, in tenths.
int ScaledExtent(int mainExtent, int screen, int mainFactor, int factor) {
    // Dividing before multiplying is part of the result, since the remainder is dropped. Main
    // extent 25600, screen 6400, main factor 16 and factor 8 give 19200 / 16 * 8 + 6400 = 16000.
    // The main factor must not be 0.
    return Wrap(int64_t{mainExtent - screen} / mainFactor * factor + screen);
}

// The camera scrolls over (ScrollWidth - W) x (ScrollHeight - H) pixels, 16 a step.
void CheckCameraStart(const ScriptPlace& line, int a, int b) {
    struct Start {
        int value;
        int span;
        const char* name;
    };
    const Start starts[] = {{a, CameraPosition.ScrollWidth - Startup.ScreenWidth, "x"},
                            {b, CameraPosition.ScrollHeight - Startup.ScreenHeight, "y"}};
    for (const Start& start : starts) {
        // A level smaller than the screen has a negative span, which is taken as 0 so that step 0
        // remains valid. A span of 19200 pixels allows steps 0 to 1200.
        int last = std::max(start.span, 0) / 16;
        if (start.value >= 0 && start.value <= last) continue;
        NoteScriptWordAt(line, std::to_string(start.value),
                         std::string("the camera's start ") + start.name + " is 0 to " +
                             std::to_string(last) + " steps at " +
                             std::to_string(Startup.ScreenWidth) +
                             " pixels: the game starts the view outside the level");
    }
}

}  // namespace

void ParseLayersSection(int script) {
    // Cleared before the section is looked for, so a script without [LAYERS] leaves no layers for
    // the loops that run up to LayerCount.
    LayerTables.LayerCount = 0;
    if (!FindSection(script, "[LAYERS]")) return;
    int a = 0;
    int b = 0;
    LayerTables.MainLayer = 0;
    ScanPakFile(script, "%d %d %d", &LayerTables.MainLayer, &a, &b);
    // The place has to be noted now, while the last token read still belongs to the camera line;
    // the check that uses it runs after the layer lines.
    ScriptPlace cameraLine = ScriptCheck.ScriptCheckOn ? PlaceOfLastToken(script) : ScriptPlace{};
    bool scriptCamera = true;
    // Guards the array access below; whether a line for this layer really exists can be told only
    // after the whole section is read.
    if (LayerTables.MainLayer < 0 || LayerTables.MainLayer >= kLevelLayerCount)
        LevelFatal(kLayerBadMain, LevelLoader.LevelCfgName);

    LevelLayer& main = LayerTables.LevelLayers[LayerTables.MainLayer];
    // Extents are in tenths of a pixel, so 7200 is 720 pixels. The branches below may replace it.
    main.extentY = 7200;
    if (NameHoldsLevelDigits(LevelLoader.LevelPakName, kSecondBonusLevel)) {
        main.extentX = 10870;
        // The start steps are no longer the script's own, so the check at the end must not report
        // them against its line.
        scriptCamera = false;
        a = Startup.ScreenWidth == 640 ? 45 : 30;
        b = Startup.ScreenWidth == 640 ? 25 : 10;
    } else if (NameHoldsLevelDigits(LevelLoader.LevelPakName, kSecondBossLevel)) {
        main.extentX = 8000;
        main.extentY = 22400;
        scriptCamera = false;
        if (Startup.ScreenWidth == 640) a = 16;
    } else if (NameHoldsLevelDigits(LevelLoader.LevelPakName, kMenuSceneLevel)) {
        main.extentX = 11160;
    } else {
        main.extentX = 25600;
    }

    char word[kScriptWordSize];
    bool more = ReadUpperWord(script, word, sizeof word);
    for (LevelLayer& layer : LayerTables.LevelLayers) layer.depth = 0;
    // The section ends at the next header; a script that ends inside it ends it too.
    while (more && word[0] != '[') {
        // Tested before the record is touched: the count is also the index of the next free
        // record.
        if (LayerTables.LayerCount >= kLevelLayerCount) LevelFatal(kLayerTooMany, word);
        int n = LayerTables.LayerCount;
        CopyCheckedName(LayerTables.LayerFileNames[n], kLayerFileNameSize, word);
        SetScriptOwner("layer", LayerTables.LayerFileNames[n]);
        ReadLayerLine(script, n, a, b);
        // The count rises only after the line is complete, so it doubles as the index n while the
        // line is read.
        ++LayerTables.LayerCount;
        more = ReadUpperWord(script, word, sizeof word);
    }

    // A main layer number inside the array may still have no line of its own, which would leave
    // the extents without factors to work from.
    if (LayerTables.MainLayer >= LayerTables.LayerCount)
        LevelFatal(kLayerBadMain, LevelLoader.LevelCfgName);
    // Every derived size divides by the main layer's factors.
    if (main.factorX == 0 || main.factorY == 0)
        LevelFatal(kLayerZeroFactor, LayerTables.LayerFileNames[LayerTables.MainLayer]);

    const int w = Startup.ScreenWidth;
    const int h = Startup.ScreenHeight;
    // A separate pass, because the main layer may stand anywhere in the list and its factors must
    // be known before another layer can be scaled. The main layer keeps its fixed extents.
    for (int i = 0; i < LayerTables.LayerCount; ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (i != LayerTables.MainLayer) {
            layer.extentX = ScaledExtent(main.extentX, 10 * w, main.factorX, layer.factorX);
            layer.extentY = ScaledExtent(main.extentY, 10 * h, main.factorY, layer.factorY);
        }
        // The main layer's too: a BOTTOM main layer is placed by it.
        layer.extent480Y = ScaledExtent(main.extentY, 4800, main.factorY, layer.factorY);
    }
    // The travel is cut down to whole steps of 16 pixels. An extent of 25600, a 640 screen and
    // factor 16 give 19200 / 16 * 16 + 640 = 19840.
    CameraPosition.ScrollWidth = ((main.extentX / 10 - w) * 10) / main.factorX * 16 + w;
    CameraPosition.ScrollHeight = ((main.extentY / 10 - h) * 10) / main.factorY * 16 + h;
    // Steps count from the low edge, while the camera's zero is the middle of the travel. With a
    // scroll width of 19840 on a 640 screen, step 45 gives 720 - 9600 = -8880.
    CameraPosition.CameraX = Wrap(16 * int64_t{a} - (CameraPosition.ScrollWidth - w) / 2);
    CameraPosition.CameraY = Wrap(16 * int64_t{b} - (CameraPosition.ScrollHeight - h) / 2);
    if (ScriptCheck.ScriptCheckOn && scriptCamera) CheckCameraStart(cameraLine, a, b);
}

namespace {

// The checks of a layer image file before any tile is decoded from it.
bool LayerImageValid(const uint8_t* image, uint32_t size) {
    // Comes first because the header reads below need these bytes to be present.
    if (size < kLayerImageHeaderSize) return false;
    const uint32_t alpha = LoadU32(image);
    const uint32_t directory = LoadU32(image + 4);
    const int across = LoadU16(image + 12);
    const int down = LoadU16(image + 14);
    if (across < 1 || across > kLayerTileGrid || down < 1 || down > kLayerTileGrid) return false;
    if (alpha != 0 && alpha >= size) return false;
    // Summed in 64 bits so that a huge offset cannot wrap back below size. Six tiles with the
    // directory at 20 end at 20 + 32 * 6 = 212.
    const uint64_t directoryEnd =
        uint64_t{directory} + uint64_t{kLayerTileEntrySize} * across * down;
    if (directoryEnd > size) return false;
    for (int t = 0; t < across * down; ++t) {
        const uint8_t* entry = image + directory + static_cast<size_t>(t) * kLayerTileEntrySize;
        const uint32_t block = LoadU32(entry);
        const int x0 = LoadU16(entry + 8);
        const int y0 = LoadU16(entry + 10);
        const int width = LoadU16(entry + 16);
        const int height = LoadU16(entry + 18);
        // A tile with both sides 0 is empty, and its block offset is not looked at. One side alone
        // being 0 is refused.
        if (width == 0 && height == 0) continue;
        if (width == 0 || height == 0) return false;
        // The drawn part must fit its tile: x0 = 200 with width 56 just fits in 256, width 57 does
        // not.
        if (x0 + width > kLayerTileSize || y0 + height > kLayerTileSize) return false;
        if (uint64_t{block} + kRle16BlockHeaderSize > size) return false;
        // The block repeats its size in its own head, and the two copies must agree.
        if (LoadU16(image + block) != width || LoadU16(image + block + 2) != height) return false;
    }
    return true;
}

}  // namespace

int CheckLayerImage(const uint8_t* image, uint32_t size) {
    return image != nullptr && LayerImageValid(image, size) ? 0 : -1;
}

void LoadLayerImages() {
    for (int i = 0; i < LayerTables.LayerCount; ++i) {
        const char* name = LayerTables.LayerFileNames[i];
        int size = PakFileSize(LevelLoader.LevelPak, name);
        // A negative size becomes 0; the load is then skipped and the check below refuses the
        // image, as it is shorter than a header.
        if (size < 0) size = 0;
        // Rounded down to an even size plus 4 zeroed bytes: 7 gives 10 and 8 gives 12, so at least
        // 3 zero bytes follow the data.
        auto* image = new uint8_t[static_cast<size_t>(size) / 2 * 2 + 4]();
        // Recorded as owned before the load, so that FreeLayerImages can still release the buffer
        // when the load ends in a fatal error.
        LayerTables.LayerImages[i] = image;
        LayerTables.LayerImageOwned[i] = 1;
        int loaded = size > 0 ? LoadPakFileCounted(LevelLoader.LevelPak, name, image, size) : 0;
        LayerTables.LayerImageSizes[i] = loaded > 0 ? static_cast<uint32_t>(loaded) : 0;
        if (loaded != size || CheckLayerImage(image, LayerTables.LayerImageSizes[i]) != 0)
            LevelFatal(kLayerBadImage, name);
    }
}

// Needs extentY and extent480Y from the parse and imageHeight from the built layer. Run it once
// per parse: it overwrites the -1 mark, so a second run would take the layer as an ordinary one
// and clear its bottomShift.
void PlaceBottomLayers() {
    for (int i = 0; i < LayerTables.LayerCount; ++i) {
        LevelLayer& layer = LayerTables.LevelLayers[i];
        if (layer.offsetY != -1) {
            layer.bottomShift = 0;
            continue;
        }
        layer.offsetY = layer.extentY / 10 - layer.imageHeight + 1;
        // How much lower the layer lies than on a 480-line screen. With an extentY of 6600, an
        // extent480Y of 6000 and a height of 200, the rows are 461 and 401, a shift of 60.
        layer.bottomShift = layer.offsetY - (layer.extent480Y / 10 - layer.imageHeight + 1);
    }
}

void FreeLayerImages() {
    // All records, not only those below LayerCount: a load that ended early leaves its count.
    for (int i = 0; i < kLevelLayerCount; ++i) {
        const auto k = static_cast<size_t>(i);
        // An image that is not owned is only forgotten. Clearing the pointers and marks makes a
        // second call harmless.
        if (LayerTables.LayerImageOwned[k]) delete[] LayerTables.LayerImages[k];
        LayerTables.LayerImageOwned[k] = 0;
        LayerTables.LayerImages[k] = nullptr;
        LayerTables.LayerImageSizes[k] = 0;
        LayerTables.LayerFileNames[i][0] = '\0';
        LevelLayer& layer = LayerTables.LevelLayers[k];
        delete[] layer.waterMask;
        delete[] layer.metalMask;
        layer.waterMask = nullptr;
        layer.metalMask = nullptr;
        layer.waterMaskLoaded = 0;
        layer.metalMaskLoaded = 0;
        LayerTables.WaterMaskSizes[k] = 0;
        LayerTables.MetalMaskSizes[k] = 0;
    }
}

namespace {

// A depth of 100 would divide by zero: it is seen as 99.
double BoundScale(int depth) {
    // Depth 0 gives a scale of 1, depth 90 gives 0.1.
    return (100 - (depth == 100 ? 99 : depth)) / 100.0;
}

int TruncatedBound(double value) {
    // Converting a double outside int's range is undefined, so the value is clamped first. The
    // negated comparison also catches NaN.
    if (!(value > -2147483647.0)) return -2147483647;
    if (value > 2147483647.0) return 2147483647;
    return static_cast<int>(value);
}

// The edge at which a sprite of that depth leaves the screen at the extreme camera:
// side -1 the low edge, +1 the high one.
int Bound(int margin, int depth, int screen, int scroll, int side) {
    // Half the screen grows as the scale shrinks, while the camera's travel is added unscaled.
    // With margin 0, screen 640 and scroll 19840, depth 0 gives 320 + 9600 = 9920 and depth 50
    // gives 640 + 9600 = 10240.
    const double reach =
        (static_cast<double>(margin) + screen / 2) / BoundScale(depth) + (scroll - screen) / 2;
    return TruncatedBound(side * reach);
}

}  // namespace

// This and the three functions below compute from the current screen and scroll size, so their
// results change when another level is parsed.
int LayerMinX(int margin, int depth) {
    return Bound(margin, depth, Startup.ScreenWidth, CameraPosition.ScrollWidth, -1);
}
int LayerMaxX(int margin, int depth) {
    return Bound(margin, depth, Startup.ScreenWidth, CameraPosition.ScrollWidth, 1);
}
int LayerMinY(int margin, int depth) {
    return Bound(margin, depth, Startup.ScreenHeight, CameraPosition.ScrollHeight, -1);
}
int LayerMaxY(int margin, int depth) {
    return Bound(margin, depth, Startup.ScreenHeight, CameraPosition.ScrollHeight, 1);
}

void ResetLevelLayersState() {
    // The record's pointers are raw, so buffers still held must be released with FreeLayerImages
    // first.
    ResetInPlace(LayerTables);
}
