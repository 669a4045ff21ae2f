// The weapon panel: inventory, board and chooser.
#pragma once

class WeaponPanel {
public:
    static int Update(int input);
    static void SetClips(int weapon, int clips);
    static void Draw();
    // minimal until its module lands: the weapon the panel has selected.
    static int GetCurrent();
};
