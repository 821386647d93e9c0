/*
 * Drives the private sound server through pactl and matches CAudioDevice endpoints by their
 * description. Pactl hands back a command's whole text, error messages included, and
 * ServerDevices, SinkVolumeRaw and LoadNullSink parse that text. Failures never throw: they show
 * as an empty string, an empty list or -1.
 */
#include "tests/pulse/PulseTestSupport.h"

#include "audio/CAudioDevice.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pulsetest {

std::string ServerAddress() {
  const char* server = std::getenv("PULSE_SERVER");
  return server != nullptr ? server : "";
}

std::string Pactl(const std::string& arguments) {
  std::string out;
  // The command line goes through the shell, so arguments split at blanks, and 2>&1 puts pactl's
  // error text into the result too.
  FILE* pipe = popen(("pactl " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
    out.append(chunk.data(), n);
  }
  pclose(pipe);
  return out;
}

namespace {
// Gives the rest of the line only when the key is its first text after blanks and tabs: for the
// key "Name: ", "\tName: foo" gives "foo" but "\tMonitor Name: x" gives nothing.
std::string AfterKey(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos || line.find_first_not_of(" \t") != at) {
    return {};
  }
  return line.substr(at + key.size());
}
}  // namespace

// A "Name: " line opens a pair and a later "Description: " line fills the latest one; a
// description before any name is dropped, and a device without one keeps an empty description.
std::vector<std::pair<std::string, std::string>> ServerDevices(const char* kind) {
  std::vector<std::pair<std::string, std::string>> devices;
  std::istringstream lines(Pactl(std::string("list ") + kind));
  std::string line;
  while (std::getline(lines, line)) {
    const std::string name = AfterKey(line, "Name: ");
    if (!name.empty()) {
      devices.emplace_back(name, "");
    }
    const std::string description = AfterKey(line, "Description: ");
    if (!description.empty() && !devices.empty()) {
      devices.back().second = description;
    }
  }
  return devices;
}

long SinkVolumeRaw(const std::string& sink) {
  const std::string out = Pactl("get-sink-volume " + sink);
  const size_t at = out.find("front-left: ");
  if (at == std::string::npos) {
    return -1;
  }
  return std::strtol(out.c_str() + at + 12, nullptr, 10);
}

int LoadNullSink(const std::string& name, const std::string& description) {
  const std::string out =
      Pactl("load-module module-null-sink sink_name=" + name + " sink_properties=device.description=" + description);
  char* end = nullptr;
  // On success pactl prints the module number; error text has no leading digits, so strtol
  // consumes nothing and end stays at the start, giving -1.
  const long module = std::strtol(out.c_str(), &end, 10);
  return end != out.c_str() ? static_cast<int>(module) : -1;
}

void UnloadModule(int module) { Pactl("unload-module " + std::to_string(module)); }

bool KillServer() {
  const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
  if (runtime == nullptr) {
    return false;
  }
  std::ifstream file(std::string(runtime) + "/pid");
  long pid = 0;
  // A pid of 0 or below would make kill signal a process group or every process, so only pids
  // above 1 are accepted.
  if (!(file >> pid) || pid <= 1) {
    return false;
  }
  return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

int OutputIndex(CAudioDevice& device, const std::string& description) {
  const int32_t count = device.OutputCount();
  char name[512];
  for (int32_t i = 0; i < count; ++i) {
    if (device.OutputName(i, name, sizeof name) == DeviceError::None && description == name) {
      return i;
    }
  }
  return -1;
}

int CaptureIndex(CAudioDevice& device, const std::string& description) {
  uint32_t count = 0;
  if (device.InputCount(count) != DeviceError::None) {
    return -1;
  }
  char name[512];
  for (uint32_t i = 0; i < count; ++i) {
    if (device.InputName(i, name, sizeof name) == DeviceError::None && description == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace pulsetest
