// Sounds and links of the scripted objects, shared by the shot side and the element update:
// a positional sound and its per-tick follow, a random sound of an actor's list, and the
// trigger of a linked element.
#pragma once

struct ActorDef;
struct Element;

// The element index a link names, or -1 for "none" (outside 0..ElementCount - 1).
int LinkedElement(int link);
// Triggers the linked element (its points still to award := 0); nothing for "none".
void TriggerLinked(int link);

// ComputePositionalSound(volume %, screen x, width %) and the sound played with the result
// through the shot code's sound calls; nothing for a negative sound id.
void PlayPositional(int sound, int volumePercent, int widthPercent, int screenX, int frequency);
// The playing sound `sound` (on its channel sound | 0x200) gets the volume and pan of its
// place again. Answers the computed volume.
int FollowPositional(int sound, int volumePercent, int widthPercent, int screenX);
// A random entry of one of the actor's sound lists, positional at the element's sprite; with
// randomPitch a pitch 20000..23999 is drawn after the entry. Answers the list index played,
// -1 for an empty list (nothing drawn) or an entry without a sound (nothing played).
int PlayFromList(const Element& e, const ActorDef& a, int list, bool randomPitch = false);
// A random id of first..last at the effects volume, panned by screen x; nothing when the
// level loaded no sound of that range.
void PlayRandomOfRange(int first, int last, int screenX);
// Whether the sound `sound` still plays on its channel.
bool SoundStillPlays(int sound);
