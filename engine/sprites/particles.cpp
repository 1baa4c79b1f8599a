#include "engine/sprites/particles.h"

void ParticleSystem_UpdateAll() {}
