// phonometrica-cli impedance end to end on the simulated jig and on recordings
// made from it: the files read back by parsers of their own, and the bad
// set-ups refused with their message, no numbers and the previous file intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/impedance/DriverModel.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/TempDir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The driver the simulator plays, handed to the CLI through PHONOMETRICA_SIM_DRIVER; kWooferTruth
// and the two constants below restate its numbers for the checks, so a change here must be made
// there too.
const std::string kWoofer = "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,mass_g=10,mms_g=12,sd_cm2=132";
// The same re, le, fs, qms and qes, with le_mh=0.6 written in henries as 0.6e-3.
const DriverParameters kWooferTruth = {5.6, 0.6e-3, 42.0, 3.2, 0.45};
// mms_g=12 and sd_cm2=132 in SI units: 12 g is 0.012 kg and 132 cm² is 0.0132 m².
constexpr double kWooferMmsKg = 12e-3, kWooferSdM2 = 132e-4;
constexpr size_t kWaveHeader = 44;  // the saved recording's header: the samples follow

// Runs "impedance" with the simulator switched on and the given driver, in `dir`, so relative file
// names in `arguments` land there; the bad-set-up cases pass their own driver string to get a
// vented box or an unknown key.
CCliRun Impedance(const std::vector<std::string>& arguments, const std::string& dir,
                  const std::string& driver = kWoofer) {
  std::vector<std::string> argv = {PHONO_CLI_PATH, "impedance"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCli(argv, {"PHONOMETRICA_SIMULATOR=1", "PHONOMETRICA_SIM_DRIVER=" + driver}, dir, 60.0);
}

// One line of a ZMA file: frequency, magnitude and phase in degrees.
struct ZmaPoint {
  double m_hz, m_ohm, m_degrees;
};

// ZMA as other programs read it: three numbers a line.
std::vector<ZmaPoint> ParseZma(const std::string& text) {
  // Every line is pushed even when it fails to scan, so the count of points is the count of lines;
  // a final newline ends the loop without an empty last line.
  std::vector<ZmaPoint> points;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    ZmaPoint p{};
    char tail = 0;
    // The %c catches any fourth token, which makes sscanf return 4 and fails the line; an empty
    // line returns EOF and fails too.
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %c", &p.m_hz, &p.m_ohm, &p.m_degrees, &tail), 3) << line;
    points.push_back(p);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return points;
}

// The flat JSON object of numbers (and one boolean) the parameters file holds.
std::map<std::string, double> ParseJson(const std::string& text) {
  std::map<std::string, double> values;
  size_t at = 0;
  // Each quoted string is taken as a key; strtod reads the number after its colon, and the search
  // resumes at the next comma or closing brace. A boolean reads as 0, and a repeated key keeps its
  // last value.
  while ((at = text.find('"', at)) != std::string::npos) {
    const size_t close = text.find('"', at + 1);
    const std::string key = text.substr(at + 1, close - at - 1);
    const size_t colon = text.find(':', close);
    values[key] = std::strtod(text.c_str() + colon + 1, nullptr);
    at = text.find_first_of(",}", colon);
  }
  return values;
}

// The saved recording with each frame changed by `edit(channel 1, channel 2)`.
std::string EditFrames(std::string wave, void (*edit)(int16_t&, int16_t&)) {
  // Frames are 4 bytes, two 16-bit samples, from the end of the header on; a tail shorter than a
  // frame is left as it is. memcpy avoids unaligned reads, and the samples are taken in the host's
  // byte order.
  for (size_t i = kWaveHeader; i + 4 <= wave.size(); i += 4) {
    int16_t a, b;
    std::memcpy(&a, &wave[i], 2);
    std::memcpy(&b, &wave[i + 2], 2);
    edit(a, b);
    std::memcpy(&wave[i], &a, 2);
    std::memcpy(&wave[i + 2], &b, 2);
  }
  return wave;
}

// One CLI run is shared by the whole suite: SetUpTestSuite makes it once, and each test first
// checks its status, then reads its files or reuses its saved recording.
class ImpedanceCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    // A sweep on the simulated jig writing every output: the curve as ZMA and CSV, the parameters
    // as JSON, the added mass and cone area that let Vas be found, and the recording that later
    // tests read back or edit.
    s_first = Impedance({"--r-ohm", "10", "--zma", "z.zma", "--csv", "z.csv", "--ts", "ts.json", "--added-mass-g", "10",
                         "--sd-cm2", "132", "--save-recording", "jig.wav"},
                        s_dir->Path());
  }
  static void TearDownTestSuite() { delete s_dir; }
  static std::string File(const std::string& name) { return ReadFileBytes(s_dir->Path(name)); }

  static TempDir* s_dir;
  static CCliRun s_first;
};
TempDir* ImpedanceCli::s_dir = nullptr;
CCliRun ImpedanceCli::s_first;

TEST_F(ImpedanceCli, SimulatedJigGivesTheModelsCurveAndParameters) {
  ASSERT_EQ(s_first.m_status, 0) << s_first.m_stderr;
  const std::vector<ZmaPoint> zma = ParseZma(File("z.zma"));
  ASSERT_GT(zma.size(), 400u);
  EXPECT_DOUBLE_EQ(zma.front().m_hz, 10.0);
  EXPECT_GT(zma.back().m_hz, 19500.0);
  for (const ZmaPoint& p : zma) {
    const std::complex<double> truth = DriverModel::Impedance(kWooferTruth, p.m_hz);
    // Magnitude within 1 % and phase within 1 degree of the model at every written frequency.
    EXPECT_NEAR(p.m_ohm / std::abs(truth), 1.0, 0.01) << p.m_hz;
    EXPECT_NEAR(p.m_degrees, std::arg(truth) * 180.0 / kPi, 1.0) << p.m_hz;
  }
  // The CSV holds the same points under its header.
  const std::string csv = File("z.csv");
  // rfind at position 0 succeeds only when the file starts with the header.
  ASSERT_EQ(csv.rfind("frequency_hz,ohm,phase_deg\n", 0), 0u);
  // One newline per point plus the header's, so the last line ends with a newline too.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<std::ptrdiff_t>(zma.size() + 1));

  const std::map<std::string, double> ts = ParseJson(File("ts.json"));
  // For the woofer, ws = 2π·42 ≈ 263.9 rad/s; the factor 1e3 turns cubic metres into litres.
  const double ws = 2 * kPi * kWooferTruth.m_fsHz;
  const double vasLitres =
      1e3 * DriverModel::kAirDensity * std::pow(DriverModel::kSoundSpeed * kWooferSdM2, 2) / (ws * ws * kWooferMmsKg);
  // Relative tolerances per key; the derived values follow Cms = 1/(ws²·Mms) and Bl =
  // √(ws·Mms·Re/Qes). Traced: ws²·Mms ≈ 835.7, so Cms ≈ 1.197 mm/N; 263.9·0.012·5.6/0.45 ≈ 39.4,
  // so Bl ≈ 6.28 T·m.
  const std::pair<const char*, std::pair<double, double>> expected[] = {
      {"re_ohm", {5.6, 0.01}},
      {"fs_hz", {42.0, 0.005}},
      {"qms", {3.2, 0.03}},
      {"qes", {0.45, 0.03}},
      {"qts", {kWooferTruth.Qts(), 0.03}},
      {"le_mh", {0.6, 0.03}},
      {"vas_l", {vasLitres, 0.05}},
      {"mms_g", {12.0, 0.05}},
      {"cms_mm_per_n", {1e3 / (ws * ws * kWooferMmsKg), 0.05}},
      {"bl_tm", {std::sqrt(ws * kWooferMmsKg * 5.6 / 0.45), 0.05}},
  };
  // Each key must appear once, and its ratio to the truth must lie within 1 ± its tolerance.
  for (const auto& [key, truth] : expected) {
    ASSERT_EQ(ts.count(key), 1u) << key;
    EXPECT_NEAR(ts.at(key) / truth.first, 1.0, truth.second) << key;
  }
  // The same parameters for a person on standard output.
  EXPECT_NE(s_first.m_stdout.find("Qts"), std::string::npos);
  EXPECT_NE(s_first.m_stderr.find("the level at the driver peaks at"), std::string::npos);
}

TEST_F(ImpedanceCli, SavedRecordingGivesTheSameCurveAndTheJigCalibrationApplies) {
  ASSERT_EQ(s_first.m_status, 0) << s_first.m_stderr;
  // Reading jig.wav back must give a byte-identical ZMA; "--ts -" sends the JSON to standard
  // output, which lacks vas_l because this run has no added mass.
  const CCliRun again =
      Impedance({"--r-ohm", "10", "--recording", "jig.wav", "--zma", "again.zma", "--ts", "-"}, s_dir->Path());
  ASSERT_EQ(again.m_status, 0) << again.m_stderr;
  EXPECT_EQ(File("again.zma"), File("z.zma"));
  EXPECT_EQ(ParseJson(again.m_stdout).count("fs_hz"), 1u);
  EXPECT_EQ(ParseJson(again.m_stdout).count("vas_l"), 0u);

  // An open jig: both inputs read the output. Stored with the resistor, then
  // applied without --r-ohm; matched inputs leave the curve as it was.
  WriteFileBytes(s_dir->Path("open.wav"), EditFrames(File("jig.wav"), [](int16_t& a, int16_t& b) { b = a; }));
  // In open.wav channel 2 is a copy of channel 1, the reading an open jig gives; the calibration
  // is stored in jig.txt, which starts with the resistor and the load.
  const CCliRun open =
      Impedance({"--r-ohm", "10", "--recording", "open.wav", "--jig", "jig.txt", "--calibrate", "open"}, s_dir->Path());
  ASSERT_EQ(open.m_status, 0) << open.m_stderr;
  EXPECT_EQ(File("jig.txt").rfind("r_ohm 10\nopen\n", 0), 0u);
  // No --r-ohm here: the resistor comes from jig.txt, and the curve must still equal the first
  // run's, byte for byte.
  const CCliRun applied =
      Impedance({"--recording", "jig.wav", "--jig", "jig.txt", "--zma", "calibrated.zma"}, s_dir->Path());
  ASSERT_EQ(applied.m_status, 0) << applied.m_stderr;
  EXPECT_EQ(File("calibrated.zma"), File("z.zma"));
}

TEST_F(ImpedanceCli, BadSetUpsGiveAMessageAndNoNumbers) {
  ASSERT_EQ(s_first.m_status, 0) << s_first.m_stderr;
  const std::string jig = File("jig.wav");
  // Channel 2, the driver's, zeroed.
  WriteFileBytes(s_dir->Path("silent.wav"), EditFrames(jig, [](int16_t&, int16_t& b) { b = 0; }));
  WriteFileBytes(s_dir->Path("clipped.wav"), EditFrames(jig, [](int16_t& a, int16_t&) {
                   // Channel 1 amplified eightfold and held to ±32767, so its peaks flatten.
                   a = static_cast<int16_t>(std::clamp(a * 8, -32767, 32767));
                 }));
  std::string mono = jig;
  mono[22] = 1;  // the format's channel count
  WriteFileBytes(s_dir->Path("mono.wav"), mono);
  const std::string vented = "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6";
  // m_driver defaults to the woofer; only the vented and bad-driver cases replace it.
  struct Case {
    const char* m_name;
    std::vector<std::string> m_arguments;
    std::string m_message;
    std::string m_driver = kWoofer;
  };
  const Case cases[] = {
      {"swapped", {"--r-ohm", "10", "--recording", "jig.wav", "--driver-channel", "1"}, "the channels look swapped"},
      {"silent", {"--r-ohm", "10", "--recording", "silent.wav"}, "the channel reading the driver is silent"},
      {"clipped", {"--r-ohm", "10", "--recording", "clipped.wav"}, "the channel reading the output clips"},
      {"one channel", {"--r-ohm", "10", "--recording", "mono.wav"}, "must be two channels"},
      {"resistor unset", {"--recording", "jig.wav"}, "the reference resistor's value is not set"},
      {"resistor zero", {"--r-ohm", "0", "--recording", "jig.wav"}, "must be above zero ohms"},
      {"resistor unset, simulated", {}, "the reference resistor's value is not set"},
      {"vented box", {"--r-ohm", "10"}, "the curve has two resonances", vented},
      {"bad driver", {"--r-ohm", "10"}, "PHONOMETRICA_SIM_DRIVER: unknown key 'vas'", kWoofer + ",vas=20"},
      {"mass without its recording",
       {"--r-ohm", "10", "--recording", "jig.wav", "--added-mass-g", "10", "--sd-cm2", "132"},
       "give --second-recording"},
      {"channel 3", {"--r-ohm", "10", "--recording", "jig.wav", "--driver-channel", "3"}, "wants 1 or 2"},
      {"a file and a device",
       {"--r-ohm", "10", "--recording", "jig.wav", "--input", "Monitor"},
       "--recording reads a file"},
  };
  // Before each case previous.zma holds "kept" and previous.json is absent; a refused run must
  // exit with status 2, print nothing on standard output, leave the old ZMA and write no JSON.
  for (const Case& c : cases) {
    WriteFileBytes(s_dir->Path("previous.zma"), "kept\n");
    std::vector<std::string> arguments = c.m_arguments;
    arguments.insert(arguments.end(), {"--zma", "previous.zma", "--ts", "previous.json"});
    const CCliRun run = Impedance(arguments, s_dir->Path(), c.m_driver);
    EXPECT_EQ(run.m_status, 2) << c.m_name;
    EXPECT_NE(run.m_stderr.find(c.m_message), std::string::npos) << c.m_name << ": " << run.m_stderr;
    // The error is the single line on stderr, unless the level note was printed first, which makes
    // two.
    EXPECT_EQ(std::count(run.m_stderr.begin(), run.m_stderr.end(), '\n'),
              static_cast<std::ptrdiff_t>(run.m_stderr.find("level at the driver") == std::string::npos ? 1 : 2))
        << c.m_name << ": " << run.m_stderr;
    EXPECT_EQ(run.m_stdout, "") << c.m_name;
    EXPECT_EQ(File("previous.zma"), "kept\n") << c.m_name;
    EXPECT_FALSE(std::filesystem::exists(s_dir->Path("previous.json"))) << c.m_name;
  }
  // Through the sound card the second set-up cannot be measured in the same
  // run: its recording is asked for before any sweep.
  const CCliRun live = RunCli(
      {PHONO_CLI_PATH, "impedance", "--r-ohm", "10", "--added-mass-g", "10", "--sd-cm2", "132", "--zma", "live.zma"},
      {"PHONOMETRICA_SIMULATOR="}, s_dir->Path());
  EXPECT_EQ(live.m_status, 2);
  EXPECT_NE(live.m_stderr.find("give --second-recording"), std::string::npos) << live.m_stderr;
  EXPECT_FALSE(std::filesystem::exists(s_dir->Path("live.zma")));
}

TEST_F(ImpedanceCli, VentedBoxCurveIsWrittenWithANote) {
  // A vented box still gives exit 0 and its curve; only the parameters are withheld, with a
  // warning.
  const CCliRun run = Impedance({"--r-ohm", "10", "--zma", "vented.zma", "--png", "vented.png"}, s_dir->Path(),
                                "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45,fb=38,qb=6");
  ASSERT_EQ(run.m_status, 0) << run.m_stderr;
  EXPECT_NE(run.m_stderr.find("warning: no parameters: the curve has two resonances"), std::string::npos);
  // The vented string's values, with alpha at 1.0, the value the parse gives when alpha is not
  // set.
  const DriverParameters truth = {5.6, 0.6e-3, 42.0, 3.2, 0.45, 38.0, 6.0, 1.0};
  for (const ZmaPoint& p : ParseZma(File("vented.zma")))
    EXPECT_NEAR(p.m_ohm / std::abs(DriverModel::Impedance(truth, p.m_hz)), 1.0, 0.01) << p.m_hz;
  // Its picture, drawn by the helper program.
  EXPECT_EQ(File("vented.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
