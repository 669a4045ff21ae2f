#include "frontend/dialog_manager.h"

// minimal until its module lands: no dialog is open.
bool DialogManager::ForwardMessage(const sys::Message&) { return false; }

// minimal until its module lands
void DialogManager::Setup(int, int) {}
