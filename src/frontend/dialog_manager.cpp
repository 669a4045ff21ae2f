#include "frontend/dialog_manager.h"

int DialogManager::width = 640;
int DialogManager::height = 480;
NetOptionSet DialogManager::NetOptionsBlock{};

// minimal until its module lands: no dialog is open.
bool DialogManager::ForwardMessage(const sys::Message&) {
    return false;
}

// minimal until its module lands: the game's size is kept.
void DialogManager::Setup(int gameWidth, int gameHeight) {
    width = gameWidth;
    height = gameHeight;
}

// minimal until its module lands: no dialog can open yet.
int DialogManager::ShowTextInput(const char*, const char*, int) {
    return -1;
}
