#pragma once
// Helpers of the tests that run against the private sound server of
// scripts/with-pulse.sh: the server's own view through pactl, and lookups of
// devices by description.

#include <string>
#include <utility>
#include <vector>

class CAudioDevice;

namespace pulsetest {

// Empty when the tests do not run through scripts/with-pulse.sh.
std::string ServerAddress();
// Output of a pactl command line (fixed arguments only).
std::string Pactl(const std::string& arguments);
// (name, description) of every sink or source, in the server's order.
std::vector<std::pair<std::string, std::string>> ServerDevices(const char* kind);
// Raw volume of the first channel of a sink, as pactl reports it; -1 if none.
long SinkVolumeRaw(const std::string& sink);
// Loads a null sink at run time (a description without spaces); returns its
// module number, -1 on failure.
int LoadNullSink(const std::string& name, const std::string& description);
void UnloadModule(int module);
// Kills this test's private server (started by with-pulse.sh --new) at once.
bool KillServer();
// Index of the output or capture endpoint with this description; -1 if none.
int OutputIndex(CAudioDevice& device, const std::string& description);
int CaptureIndex(CAudioDevice& device, const std::string& description);

}  // namespace pulsetest

// Fails the test at once when there is no server to test against.
#define REQUIRE_PULSE_SERVER()                     \
  ASSERT_FALSE(pulsetest::ServerAddress().empty()) \
      << "PULSE_SERVER is not set: run the tests through scripts/with-pulse.sh"
