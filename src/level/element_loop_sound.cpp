/*
 * Bridges an element record and the positional sound code. Each call copies the element's sound
 * fields into a LoopSoundState, lets the sound code change that copy, and writes the result back
 * to the record. An update also collects the sprite position and the actor's sound data first; an
 * index outside its table makes the call do nothing.
 */
#include "level/element_loop_sound.h"

#include <cstddef>
#include <cstdint>

#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "sound/positional_sound.h"

namespace {

Element* LoopSoundElement(int element) {
    if (element < 0 || element >= kElementCount) return nullptr;
    return &ElementTables.Elements[size_t(element)];
}

}  // namespace

void UpdateElementLoopSound(int element, uint64_t gameTick) {
    Element* el = LoopSoundElement(element);
    if (el == nullptr || el->actorIndex < 0 || el->actorIndex >= kActorDefCount) return;
    const ActorDef& actor = ActorTables.ActorDefs[size_t(el->actorIndex)];
    LoopSoundSource source;
    const Sprite* sprite = el->spriteIndex >= 0 && el->spriteIndex < kSpriteTableSize
                               ? Sprites.SpriteTable[size_t(el->spriteIndex)]
                               : nullptr;
    // An element without a sprite still gets its update, with screen x 0.
    source.screenX = sprite ? sprite->screenX : 0;
    source.action = el->actionState;
    source.actorName = actor.Name;
    source.permSound = actor.SoundIds[SoundListPerm][0];
    source.permVolume = actor.SoundP1[SoundListPerm][0];
    source.permWidth = actor.SoundP2[SoundListPerm][0];
    // Going through uint16_t stops sign extension: a flag word of -1 arrives as 0x0000FFFF, not
    // 0xFFFFFFFF.
    source.dedFlags = uint32_t(uint16_t(actor.DedFlags[0]));
    LoopSoundState state{el->loopSoundPlaying, el->loopSoundSlot, el->lastSoundX};
    UpdateLoopSound(state, source, int64_t(gameTick));
    el->loopSoundPlaying = state.playing;
    el->loopSoundSlot = state.slot;
    el->lastSoundX = state.lastX;
}

void StopElementLoopSound(int element) {
    Element* el = LoopSoundElement(element);
    if (el == nullptr) return;
    LoopSoundState state{el->loopSoundPlaying, el->loopSoundSlot, el->lastSoundX};
    StopLoopSound(state);
    // Slot and last x keep their old values in the record; just the playing state is taken back.
    el->loopSoundPlaying = state.playing;
}
