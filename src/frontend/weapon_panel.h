// The weapon panel: inventory, board and chooser.
#pragma once

class WeaponPanel {
public:
    static int Update(int input);
    static void SetClips(int weapon, int clips);
    static void Draw();
};
