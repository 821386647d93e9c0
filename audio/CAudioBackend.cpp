#include "audio/CAudioBackend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/sim/CSimLoopback.h"

#ifdef PHONO_PULSE_MODULE_BUILT
namespace {

// The folder of the running program ("" when unknown).
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return "";
  }
  path[length] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path)) : "";
}

}  // namespace
#endif

bool CAudioBackend::SimulatorForced() {
  // The program never changes its environment, so this read races nothing.
  const char* value = secure_getenv("PHONOMETRICA_SIMULATOR");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The module stays loaded for the program's life: the devices it makes run
// its code until the end.
std::unique_ptr<CAudioDevice> CAudioBackend::LoadPulseDevice() {
#ifdef PHONO_PULSE_MODULE_BUILT
  const std::string installed = ProgramFolder() + "/../lib/phonometrica/sound/" + kPulseModule;
  void* module = dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    module = dlopen(PHONO_PULSE_MODULE_BUILT, RTLD_NOW | RTLD_LOCAL);
  }
  if (module == nullptr) {
    return nullptr;
  }
  using Create = CAudioDevice* (*)();
  auto create = reinterpret_cast<Create>(dlsym(module, kPulseEntry));
  return std::unique_ptr<CAudioDevice>(create != nullptr ? create() : nullptr);
#else
  return nullptr;
#endif
}

std::unique_ptr<CAudioDevice> CAudioBackend::Create(bool fastSimulation, bool* simulated) {
  std::unique_ptr<CAudioDevice> device;
  if (!SimulatorForced()) {
    device = LoadPulseDevice();
  }
  const bool useSimulator = !device;
  if (useSimulator) {
    device = std::make_unique<CSimLoopback>(fastSimulation);
  }
  if (simulated != nullptr) {
    *simulated = useSimulator;
  }
  return device;
}
