// What the room's dialog shows, read back from the model-only dialog back end.
#pragma once

#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "frontend/dialog_manager.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"

namespace roomtest {

// The chat list's lines, oldest first, after the posts are applied.
inline std::vector<std::string> ChatLines() {
    sys::DialogApplyPosts();
    std::vector<std::string> out;
    const DialogHandle d = Dialogs.windows[DialogLocalChat];
    for (int i = 0; i < sys::DialogItemCount(d, kChatList); ++i)
        out.push_back(sys::DialogItemText(d, kChatList, i));
    return out;
}

// The player list's names, as the rows stand.
inline std::vector<std::string> ListRows() {
    sys::DialogApplyPosts();
    std::vector<std::string> out;
    for (const auto& row : DialogTestRows(DialogLocalChat, kUserListView))
        out.push_back(row.columns[0]);
    return out;
}

}  // namespace roomtest
