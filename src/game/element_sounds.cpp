/*
 * Picks and starts element sounds, placing them by screen position, and keeps running ones in step
 * with a moving source. ComputePositionalSound leaves its result in the shared PositionalSound
 * record, so each caller reads it before computing another. Some sounds go through the
 * ShotSounds.play hook, the rest straight to the engine.
 */
#include "game/element_sounds.h"

#include <algorithm>
#include <cstddef>

#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "platform/game_random.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

int LinkedElement(int link) {
    return link >= 0 && link < ElementTables.ElementCount && link < kElementCount ? link : -1;
}

// Zero points make a combo count the linked element as down.
void TriggerLinked(int link) {
    const int e = LinkedElement(link);
    if (e >= 0) ElementTables.Elements[e].pointsToAward = 0;
}

void PlayPositional(int sound, int volumePercent, int widthPercent, int screenX, int frequency) {
    if (sound < 0 || !ShotSounds.play) return;
    ComputePositionalSound(volumePercent, screenX, widthPercent, nullptr, nullptr);
    ShotSounds.play(sound, PositionalSound.PositionalVolume, PositionalSound.PositionalPan,
                    frequency);
}

// Returns the volume even for a negative sound, which changes no channel.
int FollowPositional(int sound, int volumePercent, int widthPercent, int screenX) {
    ComputePositionalSound(volumePercent, screenX, widthPercent, nullptr, nullptr);
    if (sound >= 0) {
        SoundSetVolume(sound | kSampleChannel, PositionalSound.PositionalVolume);
        SoundSetPan(sound | kSampleChannel, PositionalSound.PositionalPan);
    }
    return PositionalSound.PositionalVolume;
}

// Returns the chosen list position, not the sound number, or -1 when nothing was picked.
int PlayFromList(const Element& e, const ActorDef& a, int list, bool randomPitch) {
    if (list < 0 || list >= kActorSoundLists) return -1;
    const size_t l = static_cast<size_t>(list);
    const int count = std::min<int>(a.SoundCount[l], kActorSoundListSize);
    if (count <= 0) return -1;
    const int k = GameRand() % count;
    const int sound = a.SoundIds[l][k];
    // A random pitch lies from 20000 to 23999; 0 asks for none.
    const int frequency = randomPitch ? 20000 + GameRand() % 4000 : 0;
    const Sprite* s = ElementSprite(e);
    PlayPositional(sound, a.SoundP1[l][k], a.SoundP2[l][k], s ? s->screenX : 0, frequency);
    return sound < 0 ? -1 : k;
}

void PlayRandomOfRange(int first, int last, int screenX) {
    if (first < 0 || last < first) return;
    // Both ends are included: 12 to 15 draws 0..3 and adds 12.
    const int id = GameRand() % (last - first + 1) + first;
    SamplePlay(id, ScaleEffectsVolume(100), PanFromScreenX(screenX), 0);
}

bool SoundStillPlays(int sound) {
    return sound >= 0 && (SoundGetStatus(sound | kSampleChannel) & SoundPlaying) != 0;
}
