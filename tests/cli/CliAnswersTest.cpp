// Each command's answer to a recording or file that is not what it seems: the
// exit status and the one line that says why, a table of cases for each group.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/analysis/SweepRecordings.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/TempDir.h"
#include "tests/wave/SavedRecording.h"
#include "tests/wave/WavFixture.h"
#include "wave/CRecordingFile.h"

namespace {

namespace fs = std::filesystem;
using namespace sweep_test;

const std::string kPhono = PHONO_CLI_PATH;

struct CCase {
  std::vector<std::string> args;
  int status;
  std::string says;  // in the messages (or, for a status 0, in the summary)
};

class CliAnswers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
  std::string Path(const std::string& name) const { return m_dir.Path(name); }

  CCliRun Phono(std::vector<std::string> args) const {
    args.insert(args.begin(), kPhono);
    return RunCli(args, {"PHONOMETRICA_SIMULATOR=1"}, m_dir.Path(), 60.0);
  }
  void Expect(const std::vector<CCase>& cases) const {
    for (const CCase& c : cases) {
      const CCliRun run = Phono(c.args);
      std::string line;
      for (const std::string& a : c.args)
        line += a + " ";
      EXPECT_EQ(run.m_status, c.status) << line << "\n" << run.m_stderr;
      EXPECT_NE(run.m_stderr.find(c.says), std::string::npos) << line << "\n" << run.m_stderr;
    }
  }
  // Saved as a measurement is saved: tags, title with the range.
  std::string Save(const std::string& name, const std::vector<int16_t>& samples, double fMin = 20,
                   double fMax = 20000) const {
    const std::string path = Path(name);
    SaveRecordingFile(path, samples, fMin, fMax);
    return path;
  }

  TempDir m_dir;
};

// A loudspeaker's sweep as a sound card captures it: the filters, and a little
// noise on every sample (a deterministic one).
std::vector<int16_t> Captured(double fMin, double fMax, double gain = 0.25, double dc = 0.0) {
  std::vector<double> x = Scaled(Played(fMin, fMax), gain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  std::vector<int16_t> recording = Record(x, fMin);
  uint32_t state = 12345;
  for (int16_t& v : recording) {
    state = state * 1664525u + 1013904223u;
    const double noisy = v + static_cast<int>(state % 31) - 15 + dc;  // -15..15: no offset of its own
    v = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, noisy)));
  }
  return recording;
}

// analyse says what response refuses and what measure warns about.
TEST_F(CliAnswers, AnalyseChecksTheRecordingAsResponseDoes) {
  const std::vector<int16_t> clean = Captured(20, 20000);
  std::vector<int16_t> silence(MeasurementSignal::kSilenceLength, 0);
  silence.insert(silence.end(), clean.begin(), clean.end());
  const std::vector<int16_t> cut(clean.begin(), clean.begin() + 600000);
  std::vector<int16_t> zeros = clean;  // damaged: nothing but zeros from 15 s on
  std::fill(zeros.begin() + 720000, zeros.end(), 0);
  const double inf = std::numeric_limits<double>::infinity();
  const std::string good = Save("good.wav", clean);
  Expect({
      {{"analyse", good, "--csv", Path("good.csv")}, 0, "1001 points from 20 Hz to 20000 Hz"},
      {{"analyse", Save("clipped.wav", Captured(20, 20000, 4.0)), "--csv", Path("c.csv")},
       2,
       "the recording is clipped"},
      {{"analyse", Save("range.wav", Captured(200, 2000)), "--csv", Path("c.csv")},
       2,
       "no sweep of this range found in the recording"},
      {{"analyse", Save("dc.wav", Captured(20, 20000, 0.25, 500)), "--csv", Path("dc.csv")},
       4,
       "the recording has a DC offset of 500"},
      {{"analyse", Save("silence.wav", silence), "--csv", Path("c.csv")}, 2, "on noise, before the chord"},
      {{"analyse", Save("zeros.wav", zeros), "--csv", Path("z.csv")},
       4,
       "points of the curve are digital silence, the first at"},
      {{"analyse", Save("inf.wav", clean, inf, 20000), "--csv", Path("c.csv")},
       2,
       "the title \"inf-20000.00 Hz\" names no range a sweep can have: give --fmin and --fmax"},
      {{"analyse", Path("inf.wav"), "--fmin", "20", "--fmax", "20000", "--csv", Path("i.csv")},
       0,
       "1001 points from 20 Hz to 20000 Hz"},
      {{"analyse", Save("cut.wav", cut), "--force", "--csv", Path("c.csv")},
       2,
       "the recording ends before the sweep does"},
  });
  EXPECT_FALSE(fs::exists(Path("c.csv"))) << "a refused recording writes nothing";
  EXPECT_TRUE(fs::exists(Path("dc.csv"))) << "a suspect curve is written all the same";
}

// A recording whose start was edited: the replay's chord detector learns the
// noise from its first samples, so digital silence there can make it fire on
// noise. Where it still fires on the chord the curve is the untouched one.
TEST_F(CliAnswers, AnalyseRefusesAStartThatMovesTheReplay) {
  const std::vector<int16_t> clean = Captured(20, 20000);
  const auto leading = [&](double seconds) {
    std::vector<int16_t> edited(static_cast<size_t>(seconds * MeasurementSignal::kRate), 0);
    edited.insert(edited.end(), clean.begin(), clean.end());
    return edited;
  };
  std::vector<int16_t> zeroed = clean;  // the noise before the chord cleared
  std::fill(zeroed.begin(), zeroed.begin() + 20000, 0);
  Expect({
      {{"analyse", Save("good.wav", clean), "--csv", Path("good.csv")}, 0, "1001 points from 20 Hz to 20000 Hz"},
      {{"analyse", Save("lead200.wav", leading(0.2)), "--csv", Path("lead200.csv")}, 0, "1001 points"},
      {{"analyse", Save("lead300.wav", leading(0.3)), "--csv", Path("c.csv")}, 2, "on noise, before the chord"},
      {{"analyse", Save("zeroed.wav", zeroed), "--csv", Path("c.csv")}, 2, "on noise, before the chord"},
      // The deconvolution finds the sweep wherever the recording starts.
      {{"response", Path("lead300.wav"), "--csv", Path("r.csv")}, 0, "points from 20 Hz to"},
  });
  EXPECT_FALSE(fs::exists(Path("c.csv")));
  // 0.2 s is a whole number of the core's blocks: the same points to the byte.
  EXPECT_EQ(ReadFileBytes(Path("lead200.csv")), ReadFileBytes(Path("good.csv")));
}

// response and analyse refuse the same recordings with the same words.
TEST_F(CliAnswers, ResponseAndAnalyseRefuseAlike) {
  const std::vector<int16_t> clean = Captured(20, 20000);
  const std::vector<int16_t> cut(clean.begin(), clean.begin() + 600000);
  const struct {
    std::string recording;
    std::string says;
  } refused[] = {
      {Save("clipped.wav", Captured(20, 20000, 4.0)), "the recording is clipped"},
      {Save("range.wav", Captured(200, 2000), 20, 20000), "no sweep of this range found in the recording"},
      {Save("cut.wav", cut), "the recording ends before the sweep does"},
      {Save("silent.wav", std::vector<int16_t>(clean.size(), 0)), "the recording is silent"},
  };
  std::vector<CCase> cases;
  for (const auto& r : refused) {
    cases.push_back({{"analyse", r.recording, "--force", "--csv", Path("a.csv")}, 2, r.says});
    cases.push_back({{"response", r.recording, "--force", "--csv", Path("r.csv")}, 2, r.says});
  }
  Expect(cases);
  EXPECT_FALSE(fs::exists(Path("a.csv")));
  EXPECT_FALSE(fs::exists(Path("r.csv")));
}

// A calibration file that is refused ends every command with the status of a
// refused input and the same words, before anything is written or measured.
TEST_F(CliAnswers, ARefusedCalibrationEndsEveryCommandAlike) {
  const std::string good = Save("good.wav", Captured(20, 20000));
  const std::string calibration = Path("header.txt");
  WriteFileBytes(calibration, "\"Microphone 1234\"\n*1000Hz -38.6\n");
  std::string said;
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"analyse", good, "--calib", calibration, "--csv", Path("out.csv")},
           std::vector<std::string>{"response", good, "--calib", calibration, "--csv", Path("out.csv")},
           std::vector<std::string>{"measure", "--fast", "--calib", calibration, "--csv", Path("out.csv")},
       }) {
    const CCliRun run = Phono(args);
    EXPECT_EQ(run.m_status, 2) << args[0] << "\n" << run.m_stderr;
    const std::string prefix = "phonometrica-cli " + args[0] + ": ";
    ASSERT_EQ(run.m_stderr.rfind(prefix, 0), 0u) << run.m_stderr;
    const std::string reason = run.m_stderr.substr(prefix.size());
    if (said.empty()) said = reason;
    EXPECT_EQ(reason, said) << args[0];
  }
  EXPECT_FALSE(fs::exists(Path("out.csv")));
}

// The help says what each exit status means, for every command alike.
TEST_F(CliAnswers, TheHelpSaysTheExitStatuses) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"analyse", "--help"},
        std::vector<std::string>{"response", "--help"}, std::vector<std::string>{"measure", "--help"}}) {
    const CCliRun run = Phono(args);
    EXPECT_EQ(run.m_status, 0) << args[0];
    EXPECT_NE(run.m_stdout.find("2 a bad command line or an input refused"), std::string::npos) << args[0];
  }
}

// A gate shorter than a few samples is refused before any work.
TEST_F(CliAnswers, GatesShorterThanAFewSamplesAreRefused) {
  const std::string good = Save("good.wav", Captured(20, 20000));
  Expect({
      {{"response", good, "--gate", "1e-300"}, 2, "--gate wants a window from 0.1 to 500 ms, not 1e-300 ms"},
      {{"response", good, "--gate", "0.05"}, 2, "--gate wants a window from 0.1 to 500 ms"},
      {{"response", good, "--gate", "0"}, 2, "--gate wants a window from 0.1 to 500 ms"},
      {{"response", good, "--gate", "0.1", "--csv", Path("r.csv")}, 0, "gated: reliable above 10000 Hz"},
      {{"measure", "--fast", "--response-gate", "1e-300", "--response", Path("m.csv")},
       2,
       "--response-gate wants 0 (ungated) or a window from 0.1 to 500 ms"},
  });
  EXPECT_FALSE(fs::exists(Path("m.csv")));
  EXPECT_EQ(ReadFileBytes(Path("r.csv")).find("inf"), std::string::npos);
}

// A refusal names the format found and the one a recording has, with or without --force.
TEST_F(CliAnswers, RefusalsNameTheFormatFoundAndTheOneNeeded) {
  using namespace wavfix;
  const size_t frames = 1033440;
  const auto file = [&](const std::string& name, const Bytes& format, size_t bytesPerFrame) {
    return WriteFile(Path(name), Wave({format, Chunk("data", Bytes(frames * bytesPerFrame, 0))}));
  };
  const std::string needed = "; recordings are 48000 Hz mono 16-bit integer samples";
  const struct {
    std::string path;
    std::string found;
  } files[] = {
      {file("44k.wav", Fmt(1, 44100), 2), "44100 Hz mono 16-bit integer"},
      {file("96k.wav", Fmt(1, 96000), 2), "96000 Hz mono 16-bit integer"},
      {file("stereo.wav", Fmt(2), 4), "48000 Hz stereo 16-bit integer"},
      {file("24bit.wav", Fmt(1, 48000, 0, 1, 24), 3), "48000 Hz mono 24-bit integer"},
      {file("float.wav", Fmt(1, 48000, 0, 3, 32), 4), "48000 Hz mono 32-bit float"},
      {file("xfloat.wav", FmtExtensible(1, 48000, 32, 3), 4), "48000 Hz mono 32-bit float"},
  };
  std::vector<CCase> cases;
  for (const auto& f : files) {
    const std::string says =
        std::filesystem::path(f.path).filename().string() + " holds " + f.found + " samples" + needed;
    cases.push_back({{"analyse", f.path}, 2, says});
    cases.push_back({{"analyse", f.path, "--force"}, 2, says});
    cases.push_back({{"response", f.path, "--force"}, 2, says});
  }
  cases.push_back({{"analyse", WriteFile(Path("short.wav"), Wave({Fmt(), Chunk("data", Samples(48000))}))},
                   2,
                   "short.wav is too short for a recording: it holds 1.0 s of sound, a recording at least 20.8 s"});
  Expect(cases);
  const CCliRun info = Phono({"info", Path("96k.wav")});
  EXPECT_EQ(info.m_status, 0);
  EXPECT_NE(info.m_stdout.find("refusal: 96k.wav holds 96000 Hz"), std::string::npos) << info.m_stdout;
}

}  // namespace
