// What the score popups of the screen banner show, read from the popups themselves: the
// visible ones, their points, and the point each rose from (a popup is centred on it and has
// made one step up when shown).
#pragma once

#include <cstdlib>
#include <vector>

#include "frontend/screen_banner.h"

namespace popups {

struct Seen {
    int x, y, points;
};

inline std::vector<Seen> Visible() {
    std::vector<Seen> seen;
    for (const MenuText& p : Banner.popups) {
        if (!(p.flags & 0x1)) continue;
        seen.push_back(Seen{p.x + p.width / 2 - p.driftX, p.y + p.height / 2 - p.driftY + 1,
                            std::atoi(p.fullText + 2)});
    }
    return seen;
}
inline int Count() {
    return static_cast<int>(Visible().size());
}
// The popup shown last: popups fill the first free slot, so with none freed in between it
// is the last visible one.
inline Seen Last() {
    const std::vector<Seen> seen = Visible();
    return seen.empty() ? Seen{} : seen.back();
}
inline void Clear() {
    ScreenBanner::InitScorePopups(Banner.screenWidth, Banner.screenHeight);
}

}  // namespace popups
