#include "platform/profile_store.h"

// minimal until its module lands
SettingsRecord SettingsBlock;
