// The network menu: the LAN room and the lobby as the main menu shows them.
#pragma once

// Once per logic step while no level start counts down.
void UpdateNetworkMenu();
