// phonometrica-cli devices: the input and output devices with their indices.
#include <cstdio>
#include <memory>
#include <string>

#include "audio/CAudioBackend.h"
#include "audio/CDeviceResult.h"
#include "audio/CMeasurementSession.h"
#include "audio/MeasurementEngine.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/Commands.h"
#include "curve/ResponseCurve.h"

namespace {
// --verbose is the command's only option; without it only the two indexed lists are printed.
constexpr COptionRule kOptions[] = {
    {"--verbose", nullptr, false,
     "also name the sound server and, for each device, its server name, sample format and whether it is the default"},
};
}  // namespace

// Prints the input devices and then the output devices to stdout, each with the index it is listed
// at. After parsing it returns 0 even when the input listing failed.
int RunDevicesCommand(int argc, char** argv) {
  COptionParser parser(kOptions, sizeof kOptions / sizeof kOptions[0]);
  const int parsed = CCommandLine::Parse(parser, "devices", "", argc, argv);
  if (parsed != 0) {
    return parsed == CCommandLine::kHandled ? 0 : parsed;
  }
  // The engine and curve are declared before the session that takes them by reference, so they are
  // destroyed after it.
  auto engine = std::make_unique<MeasurementEngine>(CAudioBackend::Create(true));
  auto curve = std::make_unique<ResponseCurve>();
  CMeasurementSession audio(*engine, *curve, nullptr);
  int32_t inputs = 0;
  const CDeviceResult result = audio.ListInputs(inputs);
  std::printf("Input devices:\n");
  // A failed input listing still prints the header, plus a "none" line with the reason. The loop
  // then prints only as many names as inputs holds.
  if (!result.Ok()) {
    std::printf("  none: %s\n", result.Text().c_str());
  }
  for (int32_t i = 0; i < inputs; ++i) {
    std::printf("  %d: %s\n", i, audio.InputNameAt(i));
  }
  // Output listing is capped at DeviceCatalogue::kMaxDevices and reports no failure of its own.
  const int32_t outputs = audio.ListOutputs(DeviceCatalogue::kMaxDevices);
  std::printf("Output devices:\n");
  for (int32_t i = 0; i < outputs; ++i) {
    std::printf("  %d: %s\n", i, audio.OutputNameAt(i));
  }
  if (parser.Has("--verbose")) {
    std::string report;
    // A false return is printed as no sound server, with simulated devices standing in.
    if (audio.DescribeDevices(report)) {
      std::printf("%s", report.c_str());
    } else {
      std::printf("Sound server: none (simulated devices)\n");
    }
  }
  return 0;
}
