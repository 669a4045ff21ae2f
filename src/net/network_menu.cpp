#include "net/network_menu.h"

// minimal until its module lands: there is no network menu to update yet.
void UpdateNetworkMenu() {}
