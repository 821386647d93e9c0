// phonometrica-cli analyse, info, measure --wav and signal -o FILE.wav as a user runs them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/wave/WavFixture.h"
#include "wave/CWave.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

Outcome Cli(const std::string& arguments) {
  const std::string command = std::string("PHONOMETRICA_SIMULATOR=1 '") + std::getenv("PHONO_BINARY_DIR") +
                              "/cli/phonometrica-cli' " + arguments + " 2>&1";
  Outcome outcome{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string Q(const fs::path& path) { return "'" + path.string() + "'"; }

size_t Lines(const fs::path& path) {
  const wavfix::Bytes bytes = wavfix::ReadFile(path);
  return size_t(std::count(bytes.begin(), bytes.end(), '\n'));
}

TEST(WaveCommands, MeasureSavesWhatAnalyseReplays) {
  const fs::path dir = wavfix::ScratchDir();
  const Outcome measured = Cli("measure --fast --fmin 100 --fmax 10000 --wav " + Q(dir / "rec.wav"));
  ASSERT_EQ(measured.status, 0) << measured.output;

  const Outcome info = Cli("info " + Q(dir / "rec.wav"));
  EXPECT_EQ(info.status, 0);
  // (cli) info names the tags that are set, and the verdict of the load checks.
  for (const char* line : {"title: 100.00-10000.00 Hz\n", "artist: Phonometrica\n", "album: rec\n",
                           "range_fmin_hz: 100\n", "tags: 4\n", "accepted: true\n"})
    EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;

  const Outcome analysed = Cli("analyse " + Q(dir / "rec.wav") + " --csv " + Q(dir / "points.csv"));
  EXPECT_EQ(analysed.status, 0) << analysed.output;
  EXPECT_NE(analysed.output.find("1001 points from 100 Hz to 10000 Hz"), std::string::npos) << analysed.output;
  EXPECT_EQ(Lines(dir / "points.csv"), 1002u);
  const wavfix::Bytes csv = wavfix::ReadFile(dir / "points.csv");
  EXPECT_EQ(std::string(csv.begin(), csv.begin() + 41), "index,frequency_hz,level_db\n0,100.000000,");
}

TEST(WaveCommands, AnalyseRefusesAsLoadDoes) {
  const fs::path dir = wavfix::ScratchDir();
  // A short, tagged recording of another program: refused, unless forced.
  wavfix::WriteFile(dir / "short.wav", wavfix::Wave({wavfix::Fmt(), wavfix::Chunk("data", wavfix::Samples(48000)),
                                                     wavfix::InfoList({wavfix::InfoEntry("IART", "Other")})}));
  const Outcome refused = Cli("analyse " + Q(dir / "short.wav"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output.rfind("short.wav is too short for a recording: ", 0), 0u) << refused.output;

  const Outcome forced = Cli("analyse " + Q(dir / "short.wav") + " --force --csv " + Q(dir / "p.csv"));
  EXPECT_EQ(forced.status, 1) << forced.output;  // replayed, but a second of sound gives no curve

  wavfix::WriteFile(dir / "stereo.wav", wavfix::Wave({wavfix::Fmt(2), wavfix::Chunk("data", wavfix::Samples(96000))}));
  const Outcome stereo = Cli("analyse " + Q(dir / "stereo.wav") + " --force");
  EXPECT_EQ(stereo.status, 2);
  EXPECT_EQ(stereo.output, "stereo.wav is stereo 48000 Hz; recordings are mono 16-bit 48000 Hz\n");

  EXPECT_EQ(Cli("analyse").status, 2);
}

TEST(WaveCommands, SignalWritesAPlainWave) {
  const fs::path path = wavfix::ScratchDir() / "signal.wav";
  const Outcome written = Cli("signal --fmin 20 --fmax 20000 -o " + Q(path));
  ASSERT_EQ(written.status, 0) << written.output;
  const wavfix::Bytes bytes = wavfix::ReadFile(path);
  ASSERT_GT(bytes.size(), 44u);
  const uint32_t dataSize =
      uint32_t(bytes[40]) | uint32_t(bytes[41]) << 8 | uint32_t(bytes[42]) << 16 | uint32_t(bytes[43]) << 24;
  EXPECT_EQ(dataSize + 44, bytes.size());
  CWave wave;
  EXPECT_EQ(wave.ReadWaveInfo(path.c_str()), CWave::kReadOk);
  EXPECT_EQ(wave.m_tagCount, 0);
  EXPECT_EQ(wave.m_sampleRate, 48000u);
  EXPECT_EQ(wave.m_channels, 1u);
}

}  // namespace
