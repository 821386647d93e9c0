#pragma once
// Chooses the sound system the engine runs on: the real devices when a sound
// server answers and PHONOMETRICA_SIMULATOR is not "1", else the simulated
// loopback pair ("Simulated loudspeaker" -> "Simulated microphone"). The
// PulseAudio layer is a module loaded here, on the first call, so that a
// program that opens no device loads no sound-server library.

#include <memory>

#include "audio/CAudioDevice.h"

// Defined by the PulseAudio layer (audio/pulse): the real devices, or null
// when no server can be reached.
std::unique_ptr<CAudioDevice> CreatePulseAudioDevice();

class CAudioBackend {
 public:
  // The module's file name, found in lib/phonometrica/sound beside the
  // program's folder (installed), or where the build put it.
  static constexpr const char* kPulseModule = "phonometrica-pulse.so";
  // The module's entry point: a new device (owned by the caller) or null.
  static constexpr const char* kPulseEntry = "PhonoCreatePulseDevice";

  // fastSimulation: the simulated pair runs as fast as the machine allows
  // instead of in real time (ignored by real devices). `simulated`, when given,
  // tells which one was chosen.
  static std::unique_ptr<CAudioDevice> Create(bool fastSimulation, bool* simulated = nullptr);
  // PHONOMETRICA_SIMULATOR=1 in the environment.
  static bool SimulatorForced();

 private:
  static std::unique_ptr<CAudioDevice> LoadPulseDevice();
};
