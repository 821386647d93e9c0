// The entry point of the separately loaded PulseAudio module.
#include "audio/CAudioBackend.h"

extern "C" __attribute__((visibility("default"))) CAudioDevice* PhonoCreatePulseDevice() {
  return CreatePulseAudioDevice().release();
}
