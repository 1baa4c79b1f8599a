#include "engine/net/network.h"

void Network_ProcessEvents() {}
