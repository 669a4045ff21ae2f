#include "sys/message_box.h"

#include <cstdio>

// minimal until its module lands: boxes are recorded and printed, answered OK.
namespace sys {
namespace {
int g_count = 0;
MessageBoxRequest g_last;
ScriptedBoxAnswerFn g_source = nullptr;
}  // namespace

BoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    g_count += 1;
    g_last = request;
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return BoxAnswer::Ok;
}

void SetScriptedBoxAnswerSource(ScriptedBoxAnswerFn source) { g_source = source; }
int MessageBoxCount() { return g_count; }
const MessageBoxRequest& LastMessageBox() { return g_last; }
void ResetMessageBoxRecord() {
    g_count = 0;
    g_last = MessageBoxRequest{};
}

}  // namespace sys
