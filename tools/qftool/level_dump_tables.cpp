/*
 * Prints the layer, tile, element, sprite and element-surface tables of a loaded level as text
 * records of labelled values. PrintLayerAndElementTables is the entry; it walks global tables that
 * must already be filled and hands one index at a time to the helpers that write the records. The
 * tables are only read, and the order of the loops fixes the order of the output. The fields are
 * listed by hand, so one added to a table does not appear until it is added here as well.
 */
#include "qftool/level_dump_tables.h"

#include <algorithm>

#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_surfaces.h"
#include "qftool/dump_record.h"

namespace qftool {

namespace {

// Joins what the tables hold about layer k: the LevelLayer entry itself and the parallel arrays of
// file names, image sizes, alpha offsets and mask sizes, which share its index. k has to be below
// kLevelLayerCount; the caller checks this, not the function.
void PrintLayer(std::ostream& out, int k) {
    const LevelLayer& l = LayerTables.LevelLayers[k];
    Record r(out, "LAYER", std::to_string(k));
    r("file", Quoted(LayerTables.LayerFileNames[k]))("imageBytes", LayerTables.LayerImageSizes[k]);
    r("alphaOffset", LayerTables.LayerAlphaOffset[k])("scrollX", Float(l.scrollX))(
        "scrollY", Float(l.scrollY));
    r("depth", l.depth)("factorX", l.factorX)("factorY", l.factorY)("extentX", l.extentX)(
        "extentY", l.extentY);
    r("imageHeight", l.imageHeight)("imageWidth", l.imageWidth)("offsetX", l.offsetX)("offsetY",
                                                                                      l.offsetY);
    r("alphaKind", l.alphaKind)("collisionKind", l.collisionKind)("flightState", l.flightState);
    r("flightSpeedX", l.flightSpeedX)("flightSpeedY", l.flightSpeedY)("cloud", l.cloud)(
        "driftPeriod", l.driftPeriod);
    r("extent480Y", l.extent480Y)("bottomShift", l.bottomShift)("sky", l.sky)("tilesAcross",
                                                                              l.tilesAcross);
    r("tilesDown", l.tilesDown)("flightSound", l.flightSound)("waterMaskLoaded", l.waterMaskLoaded);
    // The loaded flag comes from the layer and the byte count from a separate table; printing them
    // side by side shows when the two disagree.
    r("waterMaskBytes", LayerTables.WaterMaskSizes[k])("metalMaskLoaded", l.metalMaskLoaded);
    r("metalMaskBytes", LayerTables.MetalMaskSizes[k])("shootSign", l.shootSign);
}

// Writes a TILE record for each used cell of the layer's grid, row by row, with layer, row and
// column as the key. Empty tiles are printed too, marked by their empty field, so a layer of 2
// rows and 3 columns gives 6 records.
void PrintTiles(std::ostream& out, int k) {
    const LevelLayer& l = LayerTables.LevelLayers[k];
    // The clamp keeps the indices inside the grid whatever the layer holds: a count of -1 prints
    // no rows, and a count above the grid size stops at its edge.
    const int down = std::clamp(l.tilesDown, 0, kLayerTileGrid);
    const int across = std::clamp(l.tilesAcross, 0, kLayerTileGrid);
    for (int row = 0; row < down; ++row) {
        for (int col = 0; col < across; ++col) {
            Record(out, "TILE", Dotted(k, row, col))("slot", l.tileSlot[row][col])(
                "x0", l.tileX[row][col])("y0", l.tileY[row][col])("w", l.tileWidth[row][col])(
                "h", l.tileHeight[row][col])("pitch", l.tilePitch[row][col])("empty",
                                                                             l.tileEmpty[row][col]);
        }
    }
}

// Prints the stored state of one element without decoding flags or modes. The labels follow the
// field names, so a value seen in a dump can be searched for in the code.
void PrintElement(std::ostream& out, int i) {
    const Element& e = ElementTables.Elements[i];
    Record r(out, "ELEMENT", std::to_string(i));
    r("name", Quoted(e.name))("spriteIndex", e.spriteIndex)("actorIndex", e.actorIndex);
    r("objectIndex", e.objectIndex)("actionState", e.actionState)("pointsToAward", e.pointsToAward);
    r("basePoints", e.basePoints)("horizontalSpeed", e.horizontalSpeed)("takeCounter",
                                                                        e.takeCounter);
    r("verticalSpeed", e.verticalSpeed)("sizeGroup", e.sizeGroup)("anchorKind", e.anchorKind);
    r("anchorLayer", e.anchorLayer)("spawnKind", e.spawnKind)("directionFlag", e.directionFlag);
    r("shotsReceived", e.shotsReceived)("ownerPlayer", e.ownerPlayer)("frameVariant",
                                                                      e.frameVariant);
    r("hitValue", e.hitValue)("flagBits", e.flagBits)("hitTick", e.hitTick);
    r("speedMultiplier", Float(e.speedMultiplier))("fallFactor", Float(e.fallFactor));
    r("spawnFlag", e.spawnFlag)("destroyable", e.destroyable)("cycleWrapped", e.cycleWrapped);
    r("cycleEnabled", e.cycleEnabled)("renewable", e.renewable)("strongHit", e.strongHit);
    r("shotResetPerSequence", e.shotResetPerSequence)("turnDone", e.turnDone)("turnCryDue",
                                                                              e.turnCryDue);
    r("holdAtEnd", e.holdAtEnd)("water", e.water)("hideAfterUse", e.hideAfterUse)("killer",
                                                                                  e.killer);
    r("active", e.active)("flipped", e.flipped)("joinedStartAnima", e.joinedStartAnima);
    r("joinedStartAnima2", e.joinedStartAnima2)("joinedEndAnima", e.joinedEndAnima);
    r("rndDestroyableDivisor", e.rndDestroyableDivisor)("mode", e.mode)("loopsCount", e.loopsCount);
    r("startRepeatFrame", e.startRepeatFrame)("sequenceNumber", e.sequenceNumber);
    r("turnBackFrame", e.turnBackFrame)("recipeFrame", e.recipeFrame)("avoidFrame", e.avoidFrame);
    r("fallDownFrame", e.fallDownFrame)("angelTick", e.angelTick);
    r("insertionRecipeIndex", e.insertionRecipeIndex)("fallDownRecipeIndex", e.fallDownRecipeIndex);
    r("avoidRecipeIndex", e.avoidRecipeIndex)("turnBackRecipeIndex", e.turnBackRecipeIndex);
    r("sortKey", e.sortKey)("loopSoundCount", e.loopSoundCount)("loopSoundPlaying",
                                                                e.loopSoundPlaying);
    r("loopSoundSlot", e.loopSoundSlot)("lastSoundX", e.lastSoundX)("gunAllow", e.gunAllow)(
        "x", Float(e.x));
    r("y", Float(e.y))("startX", Float(e.startX))("startY", Float(e.startY));
    r("correctionVx", Float(e.correctionVx))("correctionVy", Float(e.correctionVy))("eggKind",
                                                                                    e.eggKind);
    r("sinkCounter", e.sinkCounter)("energy", e.energy)("energyMaximum", e.energyMaximum)("depth",
                                                                                          e.depth);
    r("depthInTenths", e.depthInTenths)("carriedElementSlot", e.carriedElementSlot);
    r("fallSpeedInTenths", e.fallSpeedInTenths)("carryChoice", e.carryChoice);
    r("reentryDeadline", e.reentryDeadline)("renewDeadline", e.renewDeadline)("motionX", e.motionX);
    r("motionY", e.motionY)("approachStep", e.approachStep)("randomDrift", e.randomDrift);
    r("baseAnimationDelay", e.baseAnimationDelay)("hitsTaken", e.hitsTaken)("soundPlaying",
                                                                            e.soundPlaying);
    r("soundId", e.soundId)("soundChoice", e.soundChoice)("soundVolume", e.soundVolume);
    r("soundWidth", e.soundWidth)("chNr", e.chNr)("chIdx", e.chIdx)("depthMode", e.depthMode);
    r("fallMode", e.fallMode)("mustBeKilled", e.mustBeKilled)("removed", e.removed);
    r("topReached", e.topReached)("objUp", e.objUp)("bombGo", e.bombGo)("countedTarget",
                                                                        e.countedTarget);
    // The length 2 is given by hand, so it must be changed together with the size of fallingMarks.
    r("fallingMarks", List(e.fallingMarks, 2))("layoutMember", e.layoutMember);
    r("comboMemberDown", e.comboMemberDown)("takeOnlyEntry", e.takeOnlyEntry)("burnMark",
                                                                              e.burnMark);
    r("comboIndex", e.comboIndex)("keptSortKey", e.keptSortKey)("scale", Float(e.scale));
}

// What the spawner sets; pointers are left out, they differ from run to run.
void PrintSprite(std::ostream& out, int i, const Sprite& s) {
    // The key is the slot in SpriteTable. The sprite comes in by reference, so an empty slot has
    // to be filtered out before this point.
    Record r(out, "SPRITE", std::to_string(i));
    r("mirrored", s.mirrored)("translucent", s.translucent)("translucencyLevel",
                                                            s.translucencyLevel);
    r("scaled", s.scaled)("scale", Float(s.scale))("ownsBuffer", s.ownsBuffer)("darkened",
                                                                               s.darkened);
    r("blendMode", s.blendMode)("surfaceIndex", s.surfaceIndex)("rowLength", s.rowLength);
    r("mirrorOffset", s.mirrorOffset)("surfaceHeight", s.surfaceHeight)("decodeBufferWords",
                                                                        s.decodeBufferWords);
    r("frameStream", s.frameStream)("hotspotX", s.ownHotspotX)("hotspotY", s.ownHotspotY);
    r("tintColour", s.tintColour)("tintLevel", s.tintLevel)("parallax", s.parallax)("alphaPart",
                                                                                    s.alphaPart);
}

}  // namespace

void PrintLayerAndElementTables(std::ostream& out) {
    // Two passes over the layers keep the LAYER records together ahead of the TILE records. Both
    // stop at the smaller of the live count and the table's capacity, so a count above capacity
    // does not read past the arrays.
    for (int k = 0; k < LayerTables.LayerCount && k < kLevelLayerCount; ++k) PrintLayer(out, k);
    for (int k = 0; k < LayerTables.LayerCount && k < kLevelLayerCount; ++k) PrintTiles(out, k);
    for (int i = 0; i < ElementTables.ElementCount && i < kElementCount; ++i) PrintElement(out, i);
    // Sprites have no count here: slots may be null between used ones, so the whole table is
    // scanned. A skipped slot leaves a gap in the numbers, and the keys of the others stay their
    // true slots.
    for (int i = 0; i < kSpriteTableSize; ++i) {
        if (const Sprite* s = Sprites.SpriteTable[i]) PrintSprite(out, i, *s);
    }
    // The count lives in LevelLoader but the list in LevelSurfaces; the second bound guards the
    // list should the count run ahead of it.
    for (int i = 0; i < LevelLoader.ElementSurfaceCount && i < kElementSurfaceListSize; ++i) {
        const ElementSurfaceRecord& s = LevelSurfaces.ElementSurfaceList[i];
        Record(out, "ESURFACE", std::to_string(i))("rowLength", s.rowLength)("height", s.height)(
            "spriteIndex", s.spriteIndex)("actorIndex", s.actorIndex);
    }
    // These two tables are single arrays, hence the fixed key 0, and are written in full length
    // rather than up to a live count.
    Record(out, "CHNR", "0")("elements", List(ElementTables.ChNrTable.data(), kChTableSize));
    Record(out, "CHIDX", "0")("elements", List(ElementTables.ChIdxTable.data(), kChTableSize));
}

}  // namespace qftool
