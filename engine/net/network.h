// Networking entries as the step calls them. Least form: sockets and rollback
// come with their subsystem; until then there are no network events.
#pragma once

void Network_ProcessEvents();
