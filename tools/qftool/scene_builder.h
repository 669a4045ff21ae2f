// A play scene built straight into the game's tables (frames, layers, elements, sprites and
// their surfaces), for tests and benchmarks that draw without loading a level.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "level/recipes.h"

namespace qftool {

// A w x h frame of one RGB565 colour in FrameTable[slot], hotspot and shift 0. With
// halfClear the left half of every row is transparent (encoding 3, else raw).
void PutSceneFrame(int slot, uint16_t colour, int w, int h, bool halfClear = false);

// Layer `layer` at depth with across x down tiles of tileW x tileH pixels of colour (the
// left half of each row transparent with halfClear), its image at (offsetX, offsetY);
// the tiles take surface slots from firstSlot on. Answers the next free slot.
int PutSceneLayer(int layer, int depth, uint16_t colour, int firstSlot, int across = 1,
                  int down = 1, int tileW = 256, int tileH = 256, int offsetX = 0, int offsetY = 0,
                  bool halfClear = false);

// Element e of actor `actor` showing FLY frame `frame`: state, depth, position, active. Its
// sprite is SpriteTable[e], mirrored 0, with the given parallax; outside software drawing it
// decodes into surface slot `surfaceSlot` of side x side, else into a memory picture of its
// own. The sprite is placed once.
void PutSceneElement(int e, int actor, int frame, int state, int depth, float x, float y,
                     int surfaceSlot, int side = 16, bool parallax = false);

// Frees the frames, sprites and surfaces and empties the element and layer tables (and the
// actors built below).
void ClearScene();

// INS recipe `recipe` of actor `actor`, built in code: each method writes into ActorDefs and
// answers the builder, so that a recipe reads as one line:
//   BuildActor(3).recipe({1, 2, 3}, kInsCycle, 100).entry(2).cmd(RecipeOp::SEQ, 2);
// The entries' columns live with the builder until ClearBuiltActors().
class RecipeBuilder {
public:
    RecipeBuilder(int actor, int recipe) : actor_(actor), recipe_(recipe) {}
    RecipeBuilder& entry(int k);  // the entry that the next calls write
    RecipeBuilder& points(int p);
    RecipeBuilder& sound(int id, int volume = 100, int width = 100);
    RecipeBuilder& cmd(RecipeOp op, int a = 0, int b = 0, int c = 0);
    RecipeBuilder& shootJmp(int limit, int target);
    RecipeBuilder& moveTo(int x, int y, int speed, int target);
    RecipeBuilder& drift(int shx, int shy, int shxd = 0, int shyd = 0);
    RecipeBuilder& noCry();
    // The next recipe of the same actor.
    RecipeBuilder recipe(std::initializer_list<int> frames, int flags = 0, int tempo = 100) const;

private:
    int actor_, recipe_, entry_ = 0;
};

class ActorBuilder {
public:
    explicit ActorBuilder(int actor) : actor_(actor) {}
    ActorBuilder& fly(std::initializer_list<int> frames);
    // One more sound of list (SoundListAvo .. SoundListPerm).
    ActorBuilder& sound(int list, int id, int volume = 100, int width = 100);
    // INS recipe n (the next one) with its frame numbers, flags F and tempo value.
    RecipeBuilder recipe(std::initializer_list<int> frames, int flags = 0, int tempo = 100) const;

private:
    int actor_;
};

// A blank actor definition in ActorDefs[actor] with the name "A<actor>", no recipes.
ActorBuilder BuildActor(int actor);
// A name of RecipeRunNames (the name argument of the commands); answers its index.
int RunName(const char* name);
// A value table of ChooseTable; answers its index.
int ChoiceList(std::initializer_list<int> values);
// A MULTI_RUN_REC list of (name, sequence) pairs; answers its index.
int MultiRun(std::initializer_list<const char*> names, std::initializer_list<int> sequences);
// Frees the recipe columns made by the builders and empties the recipe tables.
void ClearBuiltActors();

}  // namespace qftool
