// The in-game network messages: status pings and their replies.
#pragma once

void CheckStatusReplies(bool report);
void SendStatusRequests();
