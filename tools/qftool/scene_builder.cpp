/*
 * Fills the game's global tables with synthetic frames, layers, elements and actor recipes, so
 * drawing and recipe code can run with no level loaded. PutSceneFrame, PutSceneLayer and
 * PutSceneElement write straight into the tables by index, while BuildActor hands out builders
 * that hold just indices and write each call through to ActorDefs. The recipe columns that
 * ActorDefs points to are owned by the file-level vectors here. An actor that needs its own
 * definition is built before PutSceneElement uses it, since that function fills in an actor
 * without FLY frames. ClearScene undoes all of it and ends with ClearBuiltActors.
 */
#include "qftool/scene_builder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "game/element_update.h"
#include "graphics/rgb565.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "level/recipes.h"
#include "qftool/image_writers.h"
#include "sys/video.h"

namespace qftool {

namespace {

RgbaImage Flat(uint16_t colour, int w, int h, bool halfClear) {
    RgbaImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(RedTo8(colour));
            p[1] = static_cast<uint8_t>(GreenTo8(colour));
            p[2] = static_cast<uint8_t>(BlueTo8(colour));
            // The integer half decides the split: at w = 5, x = 0 and 1 get alpha 0 and x = 2 to 4
            // stay opaque. The colour bytes are written for clear pixels too.
            p[3] = halfClear && x < w / 2 ? 0 : 255;
        }
    return image;
}

}  // namespace

// The picture goes through WriteSpr and back through CreateSpriteFrame, so the frame comes from
// encoded sprite bytes, as a file's would. The run-length encoding is chosen when there are clear
// pixels to express; a solid picture is stored raw.
void PutSceneFrame(int slot, uint16_t colour, int w, int h, bool halfClear) {
    SprOptions options;
    options.encoding = halfClear ? kEncodingRle16 : kEncodingRaw;
    const std::vector<uint8_t> bytes = WriteSpr(Flat(colour, w, h, halfClear), options);
    SpriteFrame*& f = FrameStore.FrameTable[slot];
    // A slot may be filled again: its former frame is freed before the pointer is overwritten, or
    // it would leak.
    if (f) FreeSpriteFrame(f);
    f = CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    FrameStore.FrameHotspotX[slot] = FrameStore.FrameHotspotY[slot] = 0;
    FrameStore.FrameShiftX[slot] = FrameStore.FrameShiftY[slot] = 0;
}

int PutSceneLayer(int layer, int depth, uint16_t colour, int firstSlot, int across, int down,
                  int tileW, int tileH, int offsetX, int offsetY, bool halfClear) {
    LevelLayer& L = LayerTables.LevelLayers[layer];
    // Resets the whole layer first, so that a larger earlier grid leaves no tiles behind the new
    // one.
    L = LevelLayer{};
    L.depth = depth;
    L.tilesAcross = across;
    L.tilesDown = down;
    L.offsetX = offsetX;
    L.offsetY = offsetY;
    // The count only grows here, so layers may be put in any order; putting layer 2 first makes it
    // 3, and the layers below it keep what they held.
    if (LayerTables.LayerCount <= layer) LayerTables.LayerCount = layer + 1;
    // Slots are handed out row by row. With firstSlot 10, across 3 and down 2, the first row takes
    // 10 to 12, the second 13 to 15, and 16 is returned for the next layer to start from.
    int slot = firstSlot;
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c, ++slot) {
            L.tileSlot[r][c] = slot;
            L.tileWidth[r][c] = tileW;
            L.tileHeight[r][c] = tileH;
            SurfaceSlot& s = SurfaceTable[slot];
            s.Create(tileW, tileH, true);
            sys::FillVideoSurface(s.surface, nullptr, colour);
            if (halfClear) {
                const sys::VideoRect left{0, 0, tileW / 2, tileH};
                sys::FillVideoSurface(s.surface, &left, 0);
            }
            L.tilePitch[r][c] = tileW;
        }
    return slot;
}

void PutSceneElement(int e, int actor, int frame, int state, int depth, float x, float y,
                     int surfaceSlot, int side, bool parallax) {
    if (ElementTables.ElementCount <= e) ElementTables.ElementCount = e + 1;
    Element& el = ElementTables.Elements[e];
    el = Element{};
    std::snprintf(el.name, sizeof el.name, "E%d", e);
    el.actorIndex = static_cast<int16_t>(actor);
    // Element and sprite share one index, which is why the sprite below is made in SpriteTable[e].
    el.spriteIndex = static_cast<int16_t>(e);
    el.actionState = static_cast<int16_t>(state);
    el.depth = static_cast<int16_t>(depth);
    el.x = x;
    el.y = y;
    el.active = 1;
    el.baseAnimationDelay = 5;
    ActorDef& a = ActorTables.ActorDefs[actor];
    // Only an actor without FLY frames gets this minimal definition. One prepared with fly() keeps
    // its own, and when several elements share an actor the first one's frame stays in the
    // definition.
    if (a.FlyFrameCount == 0) {
        a.FlyFrames[0] = static_cast<int16_t>(frame);
        a.FlyFrameCount = 1;
        a.ModelFrameCount = 0;
        a.SmokeX = 10000;
        a.FlyTempo = 100;
        a.SoundCount = {};
    }
    Sprite*& s = Sprites.SpriteTable[e];
    // The buffer is deleted only if the old sprite owns it; otherwise it is the pixel memory of a
    // surface slot, which the slot itself releases.
    if (s && s->ownsBuffer) delete[] s->decodeBuffer;
    delete s;
    s = new Sprite(0);
    s->parallax = parallax ? 1 : 0;
    if (Sprites.SoftwareDrawMode) {
        // Two words come on top of the square picture: side 16 gives 2 + 256 = 258. The trailing
        // parentheses of the allocation set them all to zero.
        s->decodeBufferWords = 2 + static_cast<size_t>(side) * side;
        s->decodeBuffer = new uint16_t[s->decodeBufferWords]();
        s->ownsBuffer = 1;
    } else {
        s->surfaceIndex = surfaceSlot;
        SurfaceSlot& slot = SurfaceTable[surfaceSlot];
        slot.Create(side, side, true);
        // The slot's pixel address and pitch are read while it is locked. The pitch can exceed the
        // picture's width, so the rest of each row is kept as mirrorOffset: pitch 32 with side 16
        // leaves 16.
        slot.Lock();
        s->decodeBuffer = slot.pixels;
        s->rowLength = slot.pitch;
        s->surfaceHeight = side;
        s->mirrorOffset = slot.pitch - side;
        slot.Unlock();
    }
    // Placing comes last because the call gets just the index and the frame: element, actor and
    // sprite must already stand in the tables.
    PlaceElement(e, frame, false);
}

// Sprites go before the surfaces because a sprite that does not own its buffer points into a
// surface slot. Every pointer is nulled after its object is freed, so a second call finds nothing
// to free and the Put functions can start over.
void ClearScene() {
    for (Sprite*& s : Sprites.SpriteTable) {
        if (s && s->ownsBuffer) delete[] s->decodeBuffer;
        delete s;
        s = nullptr;
    }
    for (SurfaceSlot& slot : SurfaceTable) slot.Release();
    for (SpriteFrame*& f : FrameStore.FrameTable) {
        if (f) FreeSpriteFrame(f);
        f = nullptr;
    }
    for (Element& e : ElementTables.Elements) e = Element{};
    ElementTables.ElementCount = 0;
    // A zero count is what PutSceneElement tests, so the next scene's elements define their actors
    // afresh. The other fields of the definition are left as they are.
    for (ActorDef& a : ActorTables.ActorDefs) a.FlyFrameCount = 0;
    LayerTables.LevelLayers = {};
    LayerTables.LayerCount = 0;
    LayerTables.MainLayer = 0;
    ClearBuiltActors();
}

namespace {

// ActorDefs holds raw pointers into these arrays. Each array is its own allocation, so when the
// outer vector grows the owners move but the arrays stay put and the pointers remain valid.
std::vector<std::unique_ptr<int16_t[]>> ShortColumns;
std::vector<std::unique_ptr<uint8_t[]>> ByteColumns;
std::vector<int> BuiltActors;  // whose recipe columns point into the two above

template <typename T>
T* Column(std::vector<std::unique_ptr<T[]>>& owner, int n, T fill) {
    // An empty frame list still gets one element, so the column pointer is usable and a write to
    // entry 0 lands in real memory.
    owner.push_back(std::make_unique<T[]>(static_cast<size_t>(n > 0 ? n : 1)));
    T* c = owner.back().get();
    for (int i = 0; i < (n > 0 ? n : 1); ++i) c[i] = fill;
    return c;
}

ActorDef& Def(int actor) {
    return ActorTables.ActorDefs[actor];
}

// Appends a recipe: its index is the present count, and each column gets one element per frame.
// Entries start with sound -1, volume and width 100 and op 0, so a test sets just what it is
// about. For {1, 2, 3} on an actor with two recipes, recipe 2 is made with three entries and the
// count becomes 3.
RecipeBuilder AddRecipe(int actor, std::initializer_list<int> frames, int flags, int tempo) {
    ActorDef& a = Def(actor);
    const int r = a.InsRecipeCount;
    const size_t k = static_cast<size_t>(r);
    const int n = static_cast<int>(frames.size());
    a.InsFrames[k] = Column<int16_t>(ShortColumns, n, 0);
    int i = 0;
    for (int f : frames) a.InsFrames[k][i++] = static_cast<int16_t>(f);
    a.InsPoints[k] = Column<int16_t>(ShortColumns, n, 0);
    a.InsSound[k] = Column<int16_t>(ShortColumns, n, -1);
    a.InsSoundP1[k] = Column<uint8_t>(ByteColumns, n, 100);
    a.InsSoundP2[k] = Column<int16_t>(ShortColumns, n, 100);
    a.InsOp[k] = Column<uint8_t>(ByteColumns, n, 0);
    a.InsArg1[k] = Column<int16_t>(ShortColumns, n, 0);
    a.InsArg2[k] = Column<int16_t>(ShortColumns, n, 0);
    a.InsArg3[k] = Column<int16_t>(ShortColumns, n, 0);
    a.InsCount[k] = static_cast<int16_t>(n);
    a.InsKind[k] = static_cast<int16_t>(flags);
    a.InsTempo[k] = static_cast<int16_t>(tempo);
    a.InsShootJmp[k] = {32000, 0};
    a.InsSoundOn[k] = 1;
    a.InsHitSound[k] = -1;
    a.InsRecipeCount = static_cast<int16_t>(r + 1);
    return RecipeBuilder(actor, r);
}

}  // namespace

// k counts from 0 and must stay below the number of frames the recipe was made with, as the
// columns are no longer than that. After recipe({1, 2, 3}), entry(2) selects the one with frame 3.
// Without this call the setters write entry 0.
RecipeBuilder& RecipeBuilder::entry(int k) {
    entry_ = k;
    return *this;
}
RecipeBuilder& RecipeBuilder::points(int p) {
    Def(actor_).InsPoints[recipe_][entry_] = static_cast<int16_t>(p);
    return *this;
}
RecipeBuilder& RecipeBuilder::sound(int id, int volume, int width) {
    const size_t r = static_cast<size_t>(recipe_);
    Def(actor_).InsSound[r][entry_] = static_cast<int16_t>(id);
    Def(actor_).InsSoundP1[r][entry_] = static_cast<uint8_t>(volume);
    Def(actor_).InsSoundP2[r][entry_] = static_cast<int16_t>(width);
    return *this;
}
RecipeBuilder& RecipeBuilder::cmd(RecipeOp op, int a, int b, int c) {
    const size_t r = static_cast<size_t>(recipe_);
    Def(actor_).InsOp[r][entry_] = static_cast<uint8_t>(op);
    Def(actor_).InsArg1[r][entry_] = static_cast<int16_t>(a);
    Def(actor_).InsArg2[r][entry_] = static_cast<int16_t>(b);
    Def(actor_).InsArg3[r][entry_] = static_cast<int16_t>(c);
    return *this;
}
// The jump belongs to the recipe as a whole, so the selected entry plays no part; the same holds
// for moveTo, drift and noCry.
RecipeBuilder& RecipeBuilder::shootJmp(int limit, int target) {
    Def(actor_).InsShootJmp[recipe_] = {static_cast<int16_t>(limit), static_cast<int16_t>(target)};
    return *this;
}
// InsMoveTo is indexed by component first and recipe second, the reverse of the entry columns.
RecipeBuilder& RecipeBuilder::moveTo(int x, int y, int speed, int target) {
    const size_t r = static_cast<size_t>(recipe_);
    ActorDef& a = Def(actor_);
    a.InsMoveTo[0][r] = static_cast<int16_t>(x);
    a.InsMoveTo[1][r] = static_cast<int16_t>(y);
    a.InsMoveTo[2][r] = static_cast<int16_t>(speed);
    a.InsMoveTo[3][r] = static_cast<int16_t>(target);
    return *this;
}
RecipeBuilder& RecipeBuilder::drift(int shx, int shy, int shxd, int shyd) {
    const size_t r = static_cast<size_t>(recipe_);
    ActorDef& a = Def(actor_);
    a.InsShx[r] = static_cast<int16_t>(shx);
    a.InsShy[r] = static_cast<int16_t>(shy);
    a.InsShxd[r] = static_cast<int16_t>(shxd);
    a.InsShyd[r] = static_cast<int16_t>(shyd);
    return *this;
}
RecipeBuilder& RecipeBuilder::noCry() {
    Def(actor_).InsSoundOn[recipe_] = 0;
    return *this;
}
// Returns a new builder by value, starting at entry 0; this one goes on pointing at its own
// recipe.
RecipeBuilder RecipeBuilder::recipe(std::initializer_list<int> frames, int flags, int tempo) const {
    return AddRecipe(actor_, frames, flags, tempo);
}

// Replaces any earlier list. Frames beyond kFlyFrameCount are dropped, and the count records those
// stored.
ActorBuilder& ActorBuilder::fly(std::initializer_list<int> frames) {
    ActorDef& a = Def(actor_);
    int i = 0;
    for (int f : frames)
        if (i < kFlyFrameCount) a.FlyFrames[i++] = static_cast<int16_t>(f);
    a.FlyFrameCount = static_cast<int16_t>(i);
    return *this;
}
ActorBuilder& ActorBuilder::sound(int list, int id, int volume, int width) {
    ActorDef& a = Def(actor_);
    const size_t l = static_cast<size_t>(list);
    const int k = a.SoundCount[l];
    // A full list ignores further sounds without any sign to the caller.
    if (k >= kActorSoundListSize) return *this;
    a.SoundIds[l][k] = static_cast<int16_t>(id);
    a.SoundP1[l][k] = static_cast<int16_t>(volume);
    a.SoundP2[l][k] = static_cast<int16_t>(width);
    a.SoundCount[l] = static_cast<int16_t>(k + 1);
    return *this;
}
RecipeBuilder ActorBuilder::recipe(std::initializer_list<int> frames, int flags, int tempo) const {
    return AddRecipe(actor_, frames, flags, tempo);
}

// Building the same actor again is allowed: the definition is blanked and its former columns stay
// with their owners until ClearBuiltActors. The non-zero defaults are set for every recipe slot,
// not just those that AddRecipe fills later.
ActorBuilder BuildActor(int actor) {
    ActorDef& a = Def(actor);
    a = ActorDef{};
    BuiltActors.push_back(actor);
    std::snprintf(a.Name, sizeof a.Name, "A%d", actor);
    a.SmokeX = 10000;
    a.FlyTempo = 100;
    a.Santa = -1;
    a.InsTempo.fill(100);
    a.InsHitSound.fill(-1);
    for (auto& pair : a.InsShootJmp) pair = {32000, 0};
    a.InsSoundOn.fill(1);
    return ActorBuilder(actor);
}

int RunName(const char* name) {
    const int i = RecipeTables.RecipeRunNameCount++;
    auto& field = RecipeTables.RecipeRunNames[i];
    field = {};
    // Copies at most one character less than the field holds into a zeroed field, so a long name
    // is cut and still ends in a zero. Equal names are not merged: each call takes a new index.
    std::strncpy(field.data(), name, field.size() - 1);
    return i;
}

int ChoiceList(std::initializer_list<int> values) {
    const int i = RecipeTables.ChooseListCount++;
    ChooseList& list = RecipeTables.ChooseTable[i];
    list = ChooseList{};
    for (int v : values) list.values[list.count++] = static_cast<int16_t>(v);
    return i;
}

// Names and sequences pair up by position, and the list's length comes from the names alone, so
// both lists should be equally long.
int MultiRun(std::initializer_list<const char*> names, std::initializer_list<int> sequences) {
    const int i = RecipeTables.MultiRunCount++;
    MultiRunList& list = RecipeTables.MultiRunDef[i];
    list = MultiRunList{};
    for (const char* name : names)
        std::strncpy(list.names[list.count++], name, kMultiRunNameSize - 1);
    int k = 0;
    for (int s : sequences) list.numbers[k++] = static_cast<int16_t>(s);
    return i;
}

// The pointers in ActorDefs are nulled before the columns are freed, so no definition is left
// pointing at released memory. An actor built twice is listed twice, which just repeats the reset.
void ClearBuiltActors() {
    for (int actor : BuiltActors) {
        ActorDef& a = Def(actor);
        a.InsRecipeCount = 0;
        a.InsFrames.fill(nullptr);
        a.InsPoints.fill(nullptr);
        a.InsSound.fill(nullptr);
        a.InsSoundP1.fill(nullptr);
        a.InsSoundP2.fill(nullptr);
        a.InsOp.fill(nullptr);
        a.InsArg1.fill(nullptr);
        a.InsArg2.fill(nullptr);
        a.InsArg3.fill(nullptr);
    }
    BuiltActors.clear();
    ShortColumns.clear();
    ByteColumns.clear();
    ResetRecipeTables();
}

}  // namespace qftool
