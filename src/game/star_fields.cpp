#include "game/star_fields.h"

// minimal until its module lands: no stars.
std::array<StarField, StarFieldCount> StarFields;

void StarField::StarFieldInit(int, int, int, int, uint16_t, int) {}
void StarField::StarFieldLoadPath(const char*) {}
void StarField::StarFieldUpdate(int, int) {}
// minimal until its module lands
void StarField::StarFieldRestart(int, int) {}
// minimal until its module lands
void StarField::StarFieldDraw(int, uint16_t*) {}
