// phonometrica-cli end to end on the simulated loopback pair.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sim/CSimLoudspeaker.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct CRun {
  int m_status = -1;
  std::string m_output;
};

// Always the simulated pair, whatever sound server the machine has.
CRun RunCli(const std::string& arguments) {
  const std::string command = "PHONOMETRICA_SIMULATOR=1 " PHONO_CLI_PATH " " + arguments + " 2>&1";
  CRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    run.m_output += buffer;
  }
  const int status = pclose(pipe);
  run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class CliTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
  std::string Path(const char* name) const { return m_dir.Path(name); }
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The chain's known gain: the sweep's 32766 of 32768, the capture's 1.33.
double ChainGainDb() { return 20.0 * std::log10(32766.0 / 32768.0) + 20.0 * std::log10(1.33); }

TEST_F(CliTest, MeasureFollowsTheVirtualLoudspeaker) {
  const std::string csv = Path("response.csv");
  const std::string raw = Path("recording.raw");
  const CRun run = RunCli(
      "measure --input \"Simulated microphone\" --output \"Simulated "
      "loudspeaker\" --fast --csv " +
      csv + " --raw " + raw);
  ASSERT_EQ(run.m_status, 0) << run.m_output;
  const std::vector<std::string> lines = Lines(csv);
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[0], "index,frequency_hz,level_db");
  int checked = 0;
  for (int k = 0; k <= 1000; ++k) {
    int index = -1;
    double frequency = 0.0;
    double level = 0.0;
    ASSERT_EQ(std::sscanf(lines[k + 1].c_str(), "%d,%lf,%lf", &index, &frequency, &level), 3);
    ASSERT_EQ(index, k);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%d,%.6f,", k, 20.0 * std::pow(1000.0, k / 1000.0));
    ASSERT_EQ(lines[k + 1].rfind(expected, 0), 0u) << lines[k + 1];
    if (frequency >= 50.0 && frequency <= 15000.0) {
      EXPECT_NEAR(level, CSimLoudspeaker::ResponseDb(frequency) + ChainGainDb(), 1.5) << frequency << " Hz";
      ++checked;
    }
  }
  EXPECT_GT(checked, 800);
  // The recording: 25440 samples before the detection and 1049 blocks after it.
  EXPECT_EQ(fs::file_size(raw), 2u * (25440u + 1049u * 960u));
}

// The delay "delay from the reference X ms" a summary gives; NaN without one.
double ReferenceDelayMs(const std::string& output) {
  const size_t at = output.find("delay from the reference ");
  return at == std::string::npos ? std::nan("") : std::atof(output.c_str() + at + 25);
}

// The simulated pair loops its output into its second input: measured against
// it, the delay is the virtual loudspeaker's latency, and the two-channel
// recording gives the same again offline. The reference taken from the wrong
// input gives a negative delay, said to be a swap; a reference as loud as the
// output clips at the input's gain, and only the input channels exist.
TEST_F(CliTest, MeasureAgainstAReferenceChannelGivesTheLoudspeakersDelay) {
  const std::string wav = Path("reference.wav");
  const std::string response = Path("reference.csv");
  struct Case {
    std::string m_options;
    int m_status;
    const char* m_said;
  } const cases[] = {
      {"--reference-channel 2 --gain-db -6 --wav " + wav + " --response " + response, 0, "delay from the reference"},
      {"--reference-channel 2", 2, "the reference channel: the recording is clipped"},
      {"--reference-channel 1 --gain-db -6", 0, "(negative: the channels look swapped)"},
      {"--reference-channel 3", 2, "--reference-channel wants 1 or 2"},
      {"--reference-channel 1.5", 2, "--reference-channel wants 1 or 2"},
  };
  for (const Case& c : cases) {
    const CRun run = RunCli("measure --fast " + c.m_options);
    EXPECT_EQ(run.m_status, c.m_status) << c.m_options << ": " << run.m_output;
    EXPECT_NE(run.m_output.find(c.m_said), std::string::npos) << c.m_options << ": " << run.m_output;
  }
  const double latencyMs = CSimLoudspeaker::kLatencyFrames * 1000.0 / CSimLoudspeaker::kRate;
  const CRun measured = RunCli("measure --fast --reference-channel 2 --gain-db -6 --wav " + wav + " --force");
  const double delayMs = ReferenceDelayMs(measured.m_output);
  EXPECT_GE(delayMs, latencyMs) << measured.m_output;
  EXPECT_LT(delayMs, latencyMs + 2000.0 / CSimLoudspeaker::kRate) << "within the filters' first samples";
  const CRun offline = RunCli("response " + wav + " --csv " + Path("offline.csv"));
  ASSERT_EQ(offline.m_status, 0) << offline.m_output;
  EXPECT_EQ(ReferenceDelayMs(offline.m_output), delayMs) << offline.m_output;
  const std::vector<std::string> lines = Lines(response);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("# delay from the reference channel to the microphone: ", 0), 0u) << lines[0];
}

TEST_F(CliTest, MeasureRefusesUnknownDevicesAndBadOptions) {
  const std::string csv = Path("kept.csv");
  std::ofstream(csv) << "previous";
  CRun run = RunCli("measure --input \"No such microphone\" --fast --csv " + csv);
  EXPECT_EQ(run.m_status, 1);
  EXPECT_NE(run.m_output.find("No such microphone"), std::string::npos) << run.m_output;
  EXPECT_EQ(Lines(csv), std::vector<std::string>{"previous"});
  EXPECT_EQ(RunCli("measure --fmin abc").m_status, 2);
  EXPECT_EQ(RunCli("measure --bogus").m_status, 2);
}

TEST_F(CliTest, DevicesListsTheSimulatedPair) {
  const CRun run = RunCli("devices");
  ASSERT_EQ(run.m_status, 0);
  EXPECT_NE(run.m_output.find("0: Simulated microphone"), std::string::npos) << run.m_output;
  EXPECT_NE(run.m_output.find("0: Simulated loudspeaker"), std::string::npos);
  EXPECT_NE(run.m_output.find("1: System default output"), std::string::npos);
}

// The default output answers to its name and to the name it had before.
TEST_F(CliTest, DefaultOutputByItsNameAndItsFormerName) {
  for (const char* name : {"System default output", "Windows Audio Mapper"}) {
    const std::string csv = Path("default.csv");
    const CRun run = RunCli(std::string("measure --output \"") + name + "\" --fast --csv " + csv);
    EXPECT_EQ(run.m_status, 0) << name << ": " << run.m_output;
    EXPECT_EQ(Lines(csv).size(), 1002u) << name;
    fs::remove(csv);
  }
}

TEST_F(CliTest, SignalWritesRawSamplesAndRefusesBadRanges) {
  const std::string raw = Path("signal.raw");
  CRun run = RunCli("signal --fmin 20 --fmax 20000 -o " + raw);
  ASSERT_EQ(run.m_status, 0) << run.m_output;
  ASSERT_EQ(fs::file_size(raw), 2u * 1044002u);
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes(2 * 1044002);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  for (int i = 0; i < 2 * 24000; ++i) {
    ASSERT_EQ(bytes[i], 0) << i;
  }
  // A quarter period into the 20 Hz lead-in: near +32767, little-endian.
  const auto sample =
      static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * 72600]) | (static_cast<uint8_t>(bytes[2 * 72600 + 1]) << 8));
  EXPECT_GT(sample, 32000);

  for (const char* range : {"--fmin 1000 --fmax 1000", "--fmin 0 --fmax 100", "--fmin -5"}) {
    run = RunCli(std::string("signal ") + range + " -o " + raw);
    EXPECT_EQ(run.m_status, 1) << range;
    EXPECT_EQ(fs::file_size(raw), 2u * 1044002u) << range;  // the previous file is intact
  }
  EXPECT_FALSE(fs::exists(Path("none.raw")));
  EXPECT_EQ(RunCli("signal --fmin 2000 --fmax 100 -o " + Path("none.raw")).m_status, 1);
  EXPECT_FALSE(fs::exists(Path("none.raw")));
}

}  // namespace
