// A mascot face on the HUD at rest, for tests that read the mood SetMascotMood leaves.
#pragma once

#include "game/combos.h"
#include "level/elements.h"

constexpr int kTestMascotFace = kElementCount - 1;

inline void RestMascotFace() {
    Element& face = ElementTables.Elements[kTestMascotFace];
    face = Element{};
    face.actorIndex = 0;
    if (ElementTables.ElementCount <= kTestMascotFace)
        ElementTables.ElementCount = kTestMascotFace + 1;
    Combos.MascotFaceElement = kTestMascotFace;
    Combos.MascotMood = -1;
}

inline void ClearMascotFace() {
    ElementTables.Elements[kTestMascotFace] = Element{};
    if (ElementTables.ElementCount > kTestMascotFace) ElementTables.ElementCount = 0;
    Combos.MascotFaceElement = -1;
    Combos.MascotMood = -1;
}
