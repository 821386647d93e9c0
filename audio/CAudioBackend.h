#pragma once
// Chooses the sound system the engine runs on: the real devices when a sound
// server answers and PHONOMETRICA_SIMULATOR is not "1", else the simulated
// loopback pair ("Simulated loudspeaker" -> "Simulated microphone").

#include <memory>

#include "audio/CAudioDevice.h"

// Defined by the PulseAudio layer (audio/pulse) when it is built in: the real
// devices, or null when no server can be reached.
std::unique_ptr<CAudioDevice> CreatePulseAudioDevice();

class CAudioBackend {
 public:
  // fastSimulation: the simulated pair runs as fast as the machine allows
  // instead of in real time (ignored by real devices). `simulated`, when given,
  // tells which one was chosen.
  static std::unique_ptr<CAudioDevice> Create(bool fastSimulation, bool* simulated = nullptr);
  // PHONOMETRICA_SIMULATOR=1 in the environment.
  static bool SimulatorForced();
};
