// Particle entries as the step calls them. Least form: particle systems come
// with the sprites subsystem.
#pragma once

void ParticleSystem_UpdateAll();
