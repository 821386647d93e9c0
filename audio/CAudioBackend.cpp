#include "audio/CAudioBackend.h"

#include <cstdlib>
#include <cstring>

#include "audio/sim/CSimLoopback.h"

bool CAudioBackend::SimulatorForced() {
  const char* value = std::getenv("PHONOMETRICA_SIMULATOR");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::unique_ptr<CAudioDevice> CAudioBackend::Create(bool fastSimulation, bool* simulated) {
  std::unique_ptr<CAudioDevice> device;
#ifdef PHONO_HAVE_PULSE
  if (!SimulatorForced()) {
    device = CreatePulseAudioDevice();
  }
#endif
  const bool useSimulator = !device;
  if (useSimulator) {
    device = std::make_unique<CSimLoopback>(fastSimulation);
  }
  if (simulated != nullptr) {
    *simulated = useSimulator;
  }
  return device;
}
