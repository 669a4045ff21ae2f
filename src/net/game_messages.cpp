#include "net/game_messages.h"

// minimal until its module lands.
void CheckStatusReplies(bool) {}
void SendStatusRequests() {}
