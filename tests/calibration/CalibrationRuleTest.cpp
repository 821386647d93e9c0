// One rule for calibration files: for each awkward file, the window's calibration
// code and every command (analyse, measure, response, measure --response) refuse it
// with the same words, or apply the same correction with the same warnings.
#include "calibration/CalibrationFile.h"
#include "calibration/MicrophoneCalibrations.h"
#include "curve/ResponseCurve.h"
#include "tests/cli/CliProcess.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The command-line program that every run starts; Phono puts it in front of the arguments.
const std::string kPhono = PHONO_CLI_PATH;
constexpr double kFMin = 20.0;  // the range of the plain measurement signal
constexpr double kFMax = 20000.0;

// The rows of a CSV file with a header line, as numbers.
std::vector<std::vector<double>> CsvRows(const std::string& text) {
  // The first getline drops the header line. Each later line is split at commas and each field is
  // read with strtod, so a field that is not a number becomes 0, e.g. "20,-1.5,x" gives {20, -1.5,
  // 0}. A row keeps as many fields as its line has.
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ','))
      row.push_back(std::strtod(field.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

// Splits text at newlines. A final newline adds no empty line, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

class CalibrationRule : public ::testing::Test {
 protected:
  // Runs once for every test of the suite. It writes the measurement signal as take.wav in a
  // shared directory, then the recording's uncorrected response as plain.csv, which
  // ExpectResponseCorrected compares against. Both runs must exit with status 0.
  static void SetUpTestSuite() {
    s_shared = std::make_unique<TempDir>();
    const CCliRun made = RunCli({kPhono, "signal", "-o", s_shared->Path("take.wav")});
    ASSERT_EQ(made.m_status, 0) << made.m_stderr;
    // The response of the recording without calibration, for measure --response's.
    const CCliRun plain = Phono({"response", Take(), "--force", "--csv", s_shared->Path("plain.csv")});
    ASSERT_EQ(plain.m_status, 0) << plain.m_stderr;
  }
  static void TearDownTestSuite() { s_shared.reset(); }

  static std::string Take() { return s_shared->Path("take.wav"); }
  // Each command runs with the simulator variable set and XDG_CONFIG_HOME pointed into the shared
  // directory, so every run keeps its configuration there.
  static CCliRun Phono(std::vector<std::string> args) {
    args.insert(args.begin(), kPhono);
    return RunCli(args, {"PHONOMETRICA_SIMULATOR=1", "XDG_CONFIG_HOME=" + s_shared->Path("config")});
  }

  // What a command said: its refusal (status not 0) or its warnings (status 0).
  static void ExpectSays(const char* command, const CCliRun& run, const std::string& refusal,
                         const std::vector<std::string>& warnings, const std::string& name) {
    // A refusal must be the whole of stderr: the prefix, the words and one newline, with a status
    // other than 0. Otherwise the status must be 0, and only lines starting with the prefix and
    // "warning: " are compared.
    const std::string prefix = "phonometrica-cli "s + command + ": ";
    if (!refusal.empty()) {
      EXPECT_NE(run.m_status, 0) << name << " " << command;
      EXPECT_EQ(run.m_stderr, prefix + refusal + "\n") << name << " " << command;
      return;
    }
    EXPECT_EQ(run.m_status, 0) << name << " " << command << ": " << run.m_stderr;
    std::vector<std::string> said;
    for (const std::string& line : Lines(run.m_stderr))
      if (line.rfind(prefix + "warning: ", 0) == 0) said.push_back(line.substr(prefix.size() + 9));
    EXPECT_EQ(said, warnings) << name << " " << command;
  }

  // The correction column of a points CSV against the window's correction.
  static void ExpectCorrection(const std::string& csv, const std::vector<double>& window, const std::string& name) {
    // The file must have kMaxPoints rows of four fields each. Each fourth field must equal the
    // window's value at the same index exactly, and the first mismatch ends the check.
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), size_t(ResponseCurve::kMaxPoints)) << name;
    for (size_t k = 0; k < rows.size(); ++k) {
      ASSERT_EQ(rows[k].size(), 4u) << name;
      ASSERT_EQ(rows[k][3], window[k]) << name << " point " << k;
    }
  }

  // A response CSV against the uncorrected one less the file's level at each frequency.
  static void ExpectResponseCorrected(const std::string& csv, const CCalibrationPoints& points,
                                      const std::string& name) {
    // Column 0 is the frequency and column 1 the level. Both files must have the same row count.
    // Each corrected level must equal the plain level less the file's level at that row's
    // frequency, within 2e-6.
    const auto plain = CsvRows(ReadFileBytes(s_shared->Path("plain.csv")));
    const auto corrected = CsvRows(csv);
    ASSERT_EQ(corrected.size(), plain.size()) << name;
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_NEAR(corrected[i][1], plain[i][1] - points.LevelAtFrequency(plain[i][0]), 2e-6) << name << " " << i;
    }
  }

  // s_shared lives from SetUpTestSuite to TearDownTestSuite, while each test gets a fresh m_dir.
  static std::unique_ptr<TempDir> s_shared;
  TempDir m_dir;
};

std::unique_ptr<TempDir> CalibrationRule::s_shared;

TEST_F(CalibrationRule, TheWindowAndEveryCommandJudgeAFileAlike) {
  // A case with an empty refusal must be applied, and its warnings and sameAs are checked only
  // then. sameAs, when set, must give exactly the same correction.
  struct Case {
    const char* name;
    std::string content;
    std::string refusal;  // how the refusal begins, FILE standing for the file; empty: applied
    size_t warnings = 0;  // when applied
    std::string sameAs;   // when applied: a plain file with the same correction
  };
  const Case cases[] = {
      {"valid", "* Frequency Level\n20 -1.5\n1000 0\n20000 2.5\n", ""},
      {"zero-padded", "20 -1.5\n1000 0\n20000 2.5\n\0\0\0"s, "", 0, "20 -1.5\n1000 0\n20000 2.5\n"},
      {"header only", "Frequency (Hz)\tLevel (dB)\n", "no calibration points in "},
      {"garbage",
       "\x7f"
       "ELF\x02\x01\x01\x00\x00\x03\x00>\x00"s,
       "no calibration points in "},
      {"all NaN", "20 nan\n1000 nan\n20000 nan\n", "no calibration points in "},
      {"absolute sensitivities", "20 -41.2\n1000 -38.6\n20000 -40.1\n", "every level in "},
      {"huge levels", "20 0\n1000 -1e308\n1100 -1e308\n20000 0\n", "FILE gives -1e+308 dB at 1000 Hz (line 2)"},
      {"sensitivity without its star", "1000Hz -38.6\n20 0.5\n1000 0\n20000 -1\n",
       "the point 1000 Hz -38.6 dB on line 1"},
      {"thousands separators", "20\t-1.5\n1,000\t0.0\n10,000\t3.3\n20,000\t2.0\n", "", 3,
       "20 -1.5\n1000 0\n10000 3.3\n20000 2\n"},
      {"comma that could be either", "20 -1\n10,000 3\n20000 2\n", "line 2 of "},
      {"in kHz", "0.02 -1\n1 0\n20 1.5\n", "every frequency in "},
      {"above the audible range", "20000 0\n40000 1\n", "every frequency in "},
      {"point far from both neighbours", "20 0\n100 0.5\n1000 25\n10000 0\n20000 -1\n", "the point 1000 Hz 25 dB"},
      {"bytes after a NUL",
       "20 -1\n1000 0\n\0"
       "20000 5\n"s,
       "FILE holds a NUL byte at byte 13 with more after it"},
  };
  // The window reads each case first. Its outcome, refusal and warnings become what every command
  // must say.
  for (const Case& c : cases) {
    const std::string path = m_dir.Write(std::string(c.name) + ".txt", c.content);
    // The window: the microphone list's reading, and the message it shows.
    ResponseCurve curve;
    MicrophoneCalibrations window;
    // Attached to a local curve, with null preferences and a null prompt.
    window.Attach(nullptr, &curve, nullptr);
    std::vector<double> correction(ResponseCurve::kCorrectionSize);
    const bool applied = window.ReadCalibrationCurve(path.c_str(), kFMin, kFMax, correction.data());
    const std::string refusal = window.Refusal();
    // A refusal starting with FILE has those four letters replaced by the path. For example, "FILE
    // gives ..." becomes the path of "huge levels.txt" followed by " gives ...". The window's
    // refusal must then start with it.
    std::string begins = c.refusal;
    if (begins.rfind("FILE", 0) == 0) begins.replace(0, 4, path);
    EXPECT_EQ(applied, c.refusal.empty()) << c.name << ": " << refusal;
    EXPECT_EQ(refusal.rfind(begins, 0), 0u) << c.name << ": " << refusal;
    // The text is kInvalidCurve alone for an applied file, and otherwise kInvalidCurve, a newline
    // and the same refusal.
    EXPECT_EQ(MicrophoneCalibrations::InvalidCurveText(path),
              applied ? MicrophoneCalibrations::kInvalidCurve : MicrophoneCalibrations::kInvalidCurve + "\n"s + refusal)
        << c.name;
    EXPECT_EQ(window.Warnings().size(), applied ? c.warnings : 0u) << c.name;
    const std::vector<std::string> warnings = applied ? window.Warnings() : std::vector<std::string>{};
    // An empty said means every command must succeed and give these warnings.
    const std::string said = applied ? "" : refusal;
    if (applied && !c.sameAs.empty()) {
      std::vector<double> plain(ResponseCurve::kCorrectionSize);
      // plain.txt is rewritten for each case with a sameAs, and the two corrections are compared
      // element by element.
      ASSERT_TRUE(window.ReadCalibrationCurve(m_dir.Write("plain.txt", c.sameAs).c_str(), kFMin, kFMax, plain.data()));
      EXPECT_EQ(correction, plain) << c.name;
    }

    // The same points and response files are overwritten by each command and each case.
    const std::string points = m_dir / "points.csv";
    CCliRun run = Phono({"analyse", Take(), "--force", "--calib", path, "--csv", points});
    ExpectSays("analyse", run, said, warnings, c.name);
    if (applied) ExpectCorrection(ReadFileBytes(points), correction, c.name);

    const std::string response = m_dir / "response.csv";
    run = Phono({"response", Take(), "--force", "--calib", path, "--csv", response});
    ExpectSays("response", run, said, warnings, c.name);
    CalibrationFile file;
    // The response check needs the file's own points, so it runs only when CalibrationFile also
    // loads the file.
    if (applied && file.Load(path)) ExpectResponseCorrected(ReadFileBytes(response), file.Points(), c.name);

    // measure corrects every output of the run alike: its points and --response.
    const std::string wav = m_dir / "take.wav";
    // measure makes its own recording, and --wav keeps it for the comparison below.
    run = Phono({"measure", "--fast", "--calib", path, "--csv", points, "--response", response, "--wav", wav});
    ExpectSays("measure", run, said, warnings, c.name);
    if (applied) {
      ExpectCorrection(ReadFileBytes(points), correction, c.name);
      // The saved recording is analysed again without --calib. This gives the uncorrected response
      // that measure's corrected one must match, less the file's level, within 2e-6.
      const CCliRun plain = Phono({"response", wav, "--csv", m_dir / "measured.csv"});
      ASSERT_EQ(plain.m_status, 0) << plain.m_stderr;
      const auto uncorrected = CsvRows(ReadFileBytes(m_dir / "measured.csv"));
      const auto corrected = CsvRows(ReadFileBytes(response));
      ASSERT_EQ(corrected.size(), uncorrected.size()) << c.name;
      for (size_t i = 0; i < corrected.size(); ++i)
        ASSERT_NEAR(corrected[i][1], uncorrected[i][1] - file.Points().LevelAtFrequency(uncorrected[i][0]), 2e-6)
            << c.name << " " << i;
    }
  }
}

}  // namespace
