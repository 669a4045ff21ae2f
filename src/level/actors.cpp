#include "level/actors.h"

// minimal until its module lands
std::array<ActorDef, ActorDefCount> ActorDefs{};
int ActorCount = 0;
