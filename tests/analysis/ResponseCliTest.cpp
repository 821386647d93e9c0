// phonometrica-cli response end to end on recordings saved as the program
// saves a measurement: the files it writes, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/analysis/SweepRecordings.h"
#include "tests/common/TempDir.h"
#include "tests/wave/SavedRecording.h"
#include "wave/CRecordingFile.h"

namespace {

namespace fs = std::filesystem;
using namespace sweep_test;

// Outcome of one command-line run. m_status stays -1 when the process could not be started or did
// not exit normally.
struct CRun {
  int m_status = -1;
  std::string m_output;
};

// Runs the command-line program at PHONO_CLI_PATH through the shell and returns its exit status
// with stdout and stderr merged. The arguments are joined into one command line as given, so each
// test builds them with single spaces between options.
CRun RunCli(const std::string& arguments) {
  const std::string command = std::string(PHONO_CLI_PATH) + " " + arguments + " 2>&1";
  CRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  // fgets may split a long line over several reads, but appending each piece in order rebuilds the
  // output exactly.
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
    run.m_output += buffer;
  const int status = pclose(pipe);
  // A child killed by a signal has no exit code, so it is reported as -1 and fails any status
  // check.
  run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Returns the file's lines without their line ends. A missing file gives an empty vector, which is
// why callers assert on the size before indexing.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each test gets its own temporary directory, so the fixed output names used by different tests
// cannot collide.
class ResponseCliTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  // A test stops at once if the directory could not be made, rather than writing elsewhere.
  void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
  std::string Path(const char* name) const { return m_dir.Path(name); }

  // Saves the samples as a recording tagged with the sweep range fMin..fMax. The default 20..20000
  // Hz matches the Played(20, 20000) sweeps the tests record.
  std::string Save(const char* name, const std::vector<int16_t>& samples, double fMin = 20, double fMax = 20000) {
    const std::string path = Path(name);
    SaveRecordingFile(path, samples, fMin, fMax);
    return path;
  }
};

constexpr double kGain = 0.25;

// Filters the sweep through the loudspeaker model, saves it as a recording and asks for every file
// the response command writes in one run. The CSV levels are then checked against the filters'
// exact response, and the other files by their layout.
TEST_F(ResponseCliTest, WritesTheResponseItsImpulseAndDistortion) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  const std::vector<CBiquad> filters = Loudspeaker();
  for (const CBiquad& b : filters)
    b.Run(x);
  const std::string wav = Save("speaker.wav", Record(x, 20));
  const std::string csv = Path("r.csv"), frd = Path("r.frd"), ir = Path("ir.wav"), dist = Path("d.csv");
  // --ir-length 100 asks for 100 ms of impulse response. At 48 kHz that is the 4800 samples
  // checked below.
  const CRun run = RunCli("response " + wav + " --csv " + csv + " --frd " + frd + " --ir " + ir + " --ir-length 100" +
                          " --distortion " + dist + " --ppo 24");
  ASSERT_EQ(run.m_status, 0) << run.m_output;
  // The summary printed after a successful analysis mentions the delay.
  EXPECT_NE(run.m_output.find("delay"), std::string::npos) << run.m_output;

  const std::vector<std::string> rows = Lines(csv);
  // At 24 points per octave, the roughly ten octaves from 20 Hz to 20 kHz give about 240 rows, so
  // more than 200 is expected.
  ASSERT_GT(rows.size(), 200u);
  EXPECT_EQ(rows[0], "frequency_hz,level_db,phase_deg");
  double worst = 0.0;
  for (size_t i = 1; i < rows.size(); ++i) {
    double f = 0, level = 0, phase = 0;
    ASSERT_EQ(std::sscanf(rows[i].c_str(), "%lf,%lf,%lf", &f, &level, &phase), 3) << rows[i];
    // The ends of the sweep are skipped, where the level falls away from the filters' response.
    if (f < 25 || f > 18000) continue;
    // Expected level is 20 log10(kGain |H(f)|). For example, with |H| = 1 this is 20 log10 0.25 =
    // -12.04 dB.
    worst = std::max(worst, std::abs(level - 20 * std::log10(kGain * std::abs(ResponseOf(filters, f)))));
  }
  EXPECT_LT(worst, 0.05);

  // FRD: the same points after its comment lines.
  std::vector<std::string> frdLines = Lines(frd);
  ASSERT_FALSE(frdLines.empty());
  // FRD comment lines start with '*'. Every other line is a point, so their count must equal the
  // CSV's data rows.
  EXPECT_EQ(frdLines[0][0], '*');
  size_t points = 0;
  for (const std::string& line : frdLines)
    points += line[0] != '*' ? 1 : 0;
  EXPECT_EQ(points, rows.size() - 1);

  // The impulse response: IEEE float mono at 48 kHz, its peak at 10 ms, 100 ms long.
  std::ifstream in(ir, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 58u);
  // Fields are read at the fixed WAVE header offsets: format at 20, channel count at 22 and sample
  // rate at 24.
  uint16_t format = 0, channels = 0;
  uint32_t rate = 0, dataBytes = 0;
  std::memcpy(&format, &bytes[20], 2);
  std::memcpy(&channels, &bytes[22], 2);
  std::memcpy(&rate, &bytes[24], 4);
  // The test expects the "data" tag at byte 50, its byte count at 54 and the samples from byte 58
  // onward.
  ASSERT_EQ(std::string(&bytes[50], 4), "data");
  std::memcpy(&dataBytes, &bytes[54], 4);
  // Format tag 3 is IEEE float in the WAVE format.
  EXPECT_EQ(format, 3);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 48000u);
  // 4800 float samples of 4 bytes each, with nothing after them.
  ASSERT_EQ(dataBytes, 4800u * 4);
  ASSERT_EQ(bytes.size(), 58u + dataBytes);
  std::vector<float> h(4800);
  std::memcpy(h.data(), &bytes[58], dataBytes);
  // The peak is taken by absolute value, so a negative peak counts too. 480 samples is 10 ms at 48
  // kHz.
  const size_t peak = static_cast<size_t>(
      std::max_element(h.begin(), h.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }) - h.begin());
  EXPECT_EQ(peak, 480u);

  const std::vector<std::string> distortion = Lines(dist);
  ASSERT_GT(distortion.size(), 100u);
  EXPECT_EQ(distortion[0], "frequency_hz,fundamental_db,h2_dbc,h3_dbc,h4_dbc,h5_dbc,thd_percent");
}

// The views of the impulse response as CSV, and as pictures by the name's ending.
TEST_F(ResponseCliTest, WritesTheViewsOfTheImpulseResponse) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  const std::string wav = Save("speaker.wav", Record(x, 20));
  // The 10 ms gate sets the time span of the waterfall slices, and the band 30:15000 limits the
  // minimum-phase computation.
  const CRun run = RunCli("response " + wav + " --ppo 12 --gate 10 --group-delay " + Path("gd.csv") +
                          " --minimum-phase " + Path("mp.csv") + " --minimum-phase-band 30:15000 --csd " +
                          Path("csd.csv") + " --csd-slices 12 --spectrogram " + Path("sg.csv"));
  ASSERT_EQ(run.m_status, 0) << run.m_output;
  struct CFile {
    const char* m_name;
    // Matched as a prefix only, so columns after those named are not checked by name.
    const char* m_header;  // the start of the row after the comment line
    // Each row, header included, must hold exactly this many comma-separated fields.
    size_t m_columns;
  };
  // The waterfall has 12 slices 0.5 ms apart, plus the frequency column, giving 13. The
  // spectrogram runs from -5 to +10 ms every 0.5 ms, giving 31 times plus frequency, 32.
  const CFile files[] = {
      {"gd.csv", "frequency_hz,group_delay_ms", 2},
      {"mp.csv", "frequency_hz,phase_deg,minimum_phase_deg,excess_phase_deg,group_delay_ms", 7},
      {"csd.csv", "frequency_hz,0.000_ms,0.500_ms,1.000_ms", 13},  // 12 slices over 60 % of the 10 ms gate
      {"sg.csv", "frequency_hz,-5.000_ms,-4.500_ms", 32},          // -5 to +10 ms every 0.5 ms
  };
  for (const CFile& file : files) {
    const std::vector<std::string> rows = Lines(Path(file.m_name));
    ASSERT_GT(rows.size(), 100u) << file.m_name;
    // Row 0 is a '#' comment line and row 1 the header. The column loop starts at row 1 so the
    // header is counted too.
    EXPECT_EQ(rows[0][0], '#') << file.m_name;
    EXPECT_EQ(rows[1].rfind(file.m_header, 0), 0u) << file.m_name << ": " << rows[1];
    for (size_t i = 1; i < rows.size(); ++i)
      ASSERT_EQ(static_cast<size_t>(std::count(rows[i].begin(), rows[i].end(), ',')) + 1, file.m_columns)
          << file.m_name << " row " << i;
  }
  // The band given on the command line is echoed in the minimum-phase file's comment line.
  EXPECT_NE(Lines(Path("mp.csv"))[0].find("from 30 to 15000 Hz"), std::string::npos) << Lines(Path("mp.csv"))[0];

  // The picture format is chosen by each file name's ending, PNG or SVG, with no other option.
  const CRun pictures =
      RunCli("response " + wav + " --svg " + Path("r.svg") + " --group-delay " + Path("gd.png") + " --minimum-phase " +
             Path("mp.svg") + " --csd " + Path("csd.png") + " --spectrogram " + Path("sg.svg"));
  ASSERT_EQ(pictures.m_status, 0) << pictures.m_output;
  for (const char* name : {"gd.png", "csd.png"}) {
    std::ifstream in(Path(name), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file begins with one byte followed by the letters "PNG", hence the check from magic +
    // 1.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
  }
  for (const char* name : {"r.svg", "mp.svg", "sg.svg"}) {
    std::ifstream in(Path(name));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos) << name;
  }
}

// A drifting capture clock makes a usable but suspect response (status 4);
// --correct-drift resamples the recording and the response is clean again.
TEST_F(ResponseCliTest, ClockDriftWarnsOrIsCorrected) {
  std::vector<double> x = Scaled(Played(20, 20000), kGain);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  // Drifted(x, 200) stands for a capture clock 200 ppm off the playback clock.
  const std::string steady = Save("steady.wav", Record(x, 20));
  const std::string drifting = Save("drifting.wav", Record(Drifted(x, 200), 20));
  const CRun plain = RunCli("response " + steady + " --csv " + Path("steady.csv"));
  EXPECT_EQ(plain.m_status, 0) << plain.m_output;
  // The steady recording still reports its drift, measured as zero.
  EXPECT_NE(plain.m_output.find("clock drift +0.0 ppm"), std::string::npos) << plain.m_output;
  const CRun warned = RunCli("response " + drifting + " --csv " + Path("warned.csv"));
  EXPECT_EQ(warned.m_status, 4) << warned.m_output;
  EXPECT_NE(warned.m_output.find("+200.0 ppm apart"), std::string::npos) << warned.m_output;
  // Status 4 is a warning: the CSV is still written in full, with as many lines as the steady one.
  EXPECT_EQ(Lines(Path("warned.csv")).size(), Lines(Path("steady.csv")).size());  // written all the same
  const CRun corrected = RunCli("response " + drifting + " --correct-drift --csv " + Path("corrected.csv"));
  EXPECT_EQ(corrected.m_status, 0) << corrected.m_output;
  EXPECT_NE(corrected.m_output.find("clock drift +200.0 ppm (corrected)"), std::string::npos) << corrected.m_output;
}

// A recording with the electrical reference on its second channel, and one of
// repeated sweeps: the delay from the reference and the average in the
// summary and the files' comments; a sweep missing from what the tags
// promise is refused, naming the sweep.
TEST_F(ResponseCliTest, ReferenceChannelsAndRepeatedSweeps) {
  // 280 samples at 48 kHz is 5.833 ms, and at 343 m/s that is 2.001 m, the figures expected in the
  // summary and the CSV note.
  constexpr int32_t kLatency = 4321, kDelay = 280;  // 280 samples: 5.833 ms, 2.001 m
  const std::vector<double> played = Scaled(Played(20, 20000), kGain);
  // Copies x into zeros starting at sample `at`, cut at `length`. Values are rounded without
  // clamping, which the 0.25 gain keeps within range.
  const auto place = [](const std::vector<double>& x, int32_t at, size_t length) {
    std::vector<int16_t> out(length, 0);
    for (size_t i = static_cast<size_t>(at); i < length && i - at < x.size(); ++i)
      out[i] = static_cast<int16_t>(std::lround(x[i - at]));
    return out;
  };
  // Both channels stop kCutBeforeEnd samples before the end of the latency-shifted sweep, where
  // the program's recording would stop.
  const size_t length = played.size() + kLatency - kCutBeforeEnd;
  const std::vector<int16_t> microphone = place(played, kLatency + kDelay, length);
  const std::vector<int16_t> electrical = place(played, kLatency, length);
  auto signal = std::make_unique<MeasurementSignal>();
  // Build returns the number of samples in three repeated sweeps.
  const int32_t repeated = signal->Build(20, 20000, 3);
  const std::vector<double> three = Scaled(std::vector<double>(signal->Samples(), signal->Samples() + repeated), kGain);
  const std::vector<int16_t> sweeps = place(three, 700, three.size() + 5000);
  // Two thirds of the three-sweep recording, so the third sweep is cut short, and the recording is
  // refused naming sweep 3.
  const std::vector<int16_t> fewer(sweeps.begin(), sweeps.begin() + 2 * (sweeps.size() / 3));
  // The microphone channel for the wired case: the same three sweeps kDelay samples after the
  // reference, over the same length.
  const std::vector<int16_t> heard = place(three, 700 + kDelay, sweeps.size());

  struct CCase {
    const char* m_name;
    const std::vector<int16_t>* m_samples;
    const std::vector<int16_t>* m_reference;
    int32_t m_sweeps;  // as the tags say
    const char* m_options;
    int m_status;
    const char* m_said;  // in the summary or the refusal
    const char* m_note;  // the CSV's first line, or null
  };
  // In counted.wav the tags claim one sweep, yet with --force three are found and averaged. In
  // first.wav, --repeat 1 takes a single sweep, so the CSV starts directly with its header and has
  // no note.
  const CCase cases[] = {
      {"stereo.wav", &microphone, &electrical, 1, "", 0, "delay from the reference 5.833 ms (2.001 m)",
       "# delay from the reference channel to the microphone: 5.833 ms, 2.001 m at 343 m/s (280.00 samples); the "
       "phase is taken 280 samples after the reference"},
      {"three.wav", &sweeps, nullptr, 3, "", 0, "3 sweeps averaged", "# 3 sweeps, vector average, aligned by the "},
      {"counted.wav", &sweeps, nullptr, 1, " --force", 0, "3 sweeps averaged", "# 3 sweeps"},
      {"three-wired.wav", &heard, &sweeps, 3, "", 0, "delay from the reference 5.833 ms (2.001 m), 3 sweeps averaged",
       "# delay from the reference channel to the microphone: 5.833 ms"},
      {"first.wav", &sweeps, nullptr, 3, " --repeat 1", 0, "delay", "frequency_hz,level_db,phase_deg"},
      {"fewer.wav", &fewer, nullptr, 3, "", 2, "sweep 3: the recording ends before the sweep does", nullptr},
  };
  for (const CCase& c : cases) {
    CRecordingLayout layout;
    layout.m_sweeps = c.m_sweeps;
    CWave wave;
    std::string message;
    // The reference pointer is null for mono cases, which saves the file without a second channel.
    ASSERT_EQ(CRecordingFile::Save(wave, Path(c.m_name).c_str(), true, c.m_samples->data(),
                                   static_cast<int32_t>(c.m_samples->size()), 20, 20000, "", message, layout,
                                   c.m_reference != nullptr ? c.m_reference->data() : nullptr),
              CRecordingFile::ESave::Saved)
        << message;
    const std::string csv = Path("out.csv");
    // The output is removed before each case, so the existence check below reflects this run
    // alone.
    fs::remove(csv);
    const CRun run = RunCli("response " + Path(c.m_name) + " --csv " + csv + c.m_options);
    EXPECT_EQ(run.m_status, c.m_status) << c.m_name << ": " << run.m_output;
    EXPECT_NE(run.m_output.find(c.m_said), std::string::npos) << c.m_name << ": " << run.m_output;
    // A null note marks a case that must be refused and write no CSV.
    if (c.m_note == nullptr) {
      EXPECT_FALSE(fs::exists(csv)) << c.m_name;
      continue;
    }
    const std::vector<std::string> rows = Lines(csv);
    ASSERT_FALSE(rows.empty()) << c.m_name;
    EXPECT_EQ(rows[0].rfind(c.m_note, 0), 0u) << c.m_name << ": " << rows[0];
  }
}

// measure --repeat on the simulated pair: the recording holds the sweeps and
// says so, and both measure --response and response average them.
TEST_F(ResponseCliTest, MeasuredRepeatsAreRecordedAndAveraged) {
  // The child started by popen inherits the environment, so the simulator variable is set only
  // around that one run.
  setenv("PHONOMETRICA_SIMULATOR", "1", 1);
  const std::string wav = Path("two.wav"), csv = Path("two.csv");
  const CRun measured = RunCli("measure --fast --repeat 2 --wav " + wav + " --response " + csv);
  unsetenv("PHONOMETRICA_SIMULATOR");
  ASSERT_EQ(measured.m_status, 0) << measured.m_output;
  const std::vector<std::string> rows = Lines(csv);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].rfind("# 2 sweeps, vector average, aligned by the first sweep's delay", 0), 0u) << rows[0];
  CWave wave;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(wav.c_str(), wave);
  ASSERT_EQ(loaded.result, CRecordingFile::ELoad::Accepted) << loaded.message;
  EXPECT_EQ(loaded.layout.m_sweeps, 2);
  // More than twice 960000 samples, consistent with two sweeps in the one recording.
  EXPECT_GT(loaded.samples.count, 2 * 960000);
  const CRun again = RunCli("response " + wav + " --csv " + Path("again.csv"));
  EXPECT_EQ(again.m_status, 0) << again.m_output;
  EXPECT_NE(again.m_output.find("2 sweeps averaged"), std::string::npos) << again.m_output;
  // Running response on the saved recording reproduces the measurement's CSV line for line.
  EXPECT_EQ(Lines(Path("again.csv")), rows);
  // The replay's curve is the first sweep's, as the measurement drew it.
  const CRun replayed = RunCli("analyse " + wav + " --csv " + Path("points.csv"));
  EXPECT_EQ(replayed.m_status, 0) << replayed.m_output;
  // analyse draws only the first sweep, as the measurement did, giving its 1001 points.
  EXPECT_NE(replayed.m_output.find("1001 points"), std::string::npos) << replayed.m_output;
}

TEST_F(ResponseCliTest, BadRecordingsAreRefusedWithoutAResponse) {
  const std::vector<double> played = Scaled(Played(20, 20000), kGain);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 2000.0);
  std::vector<double> noisy(played.size());
  // Gaussian noise with a deviation of 2000 LSB, and no sweep anywhere in it.
  for (double& v : noisy)
    v = noise(random);
  struct CCase {
    const char* m_name;
    std::vector<int16_t> m_samples;
    double m_fMin, m_fMax;
    const char* m_message;
    const char* m_options;
  };
  const CCase cases[] = {
      {"silence.wav", std::vector<int16_t>(1040000, 0), 20, 20000, "silent", ""},
      {"noise.wav", Record(noisy, 20), 20, 20000, "no sweep", ""},
      {"other.wav", Record(Scaled(Played(100, 10000), kGain), 100), 20, 20000, "no sweep", ""},
      {"clipped.wav", Record(Scaled(played, 8.0), 20), 20, 20000, "clipped", ""},
      {"cut.wav", Record(played, 20, 200000), 20, 20000, "truncated", " --force"},
  };
  for (const CCase& c : cases) {
    const std::string wav = Save(c.m_name, c.m_samples, c.m_fMin, c.m_fMax);
    const std::string csv = Path("refused.csv");
    const CRun run = RunCli("response " + wav + " --csv " + csv + c.m_options);
    EXPECT_EQ(run.m_status, 2) << c.m_name << ": " << run.m_output;
    EXPECT_NE(run.m_output.find(c.m_message), std::string::npos) << c.m_name << ": " << run.m_output;
    // A refusal leaves no CSV behind.
    EXPECT_FALSE(fs::exists(csv)) << c.m_name;
  }
}

// A second measurement that sounded during this one: the response and the
// replay are written, but said to be wrong, exit status 4; ours alone passes.
TEST_F(ResponseCliTest, ASecondSweepInTheRecordingIsSaidToMakeItWrong) {
  const std::vector<double> played = Scaled(Played(20, 20000), kGain);
  // A second copy of the sweep starts 48000 samples in, which is 1.0 s at 48 kHz, the offset named
  // in the warning.
  std::vector<double> two = played;
  two.resize(played.size() + 48000, 0.0);
  for (size_t i = 0; i < played.size(); ++i)
    two[i + 48000] += played[i];
  struct CCase {
    const char* m_name;
    std::vector<int16_t> m_samples;
    int m_status;
  };
  const CCase cases[] = {{"alone.wav", Record(played, 20), 0}, {"two.wav", Record(two, 20), 4}};
  for (const CCase& c : cases) {
    const std::string wav = Save(c.m_name, c.m_samples);
    // Both commands must detect the second sweep the same way. --force keeps them going so that
    // they warn rather than stop.
    for (const char* command : {"response", "analyse"}) {
      const CRun run = RunCli(std::string(command) + " " + wav + " --csv " + Path("out.csv") + " --force");
      EXPECT_EQ(run.m_status, c.m_status) << c.m_name << " " << command << ": " << run.m_output;
      // The warning appears exactly when the expected status is nonzero.
      EXPECT_EQ(run.m_output.find("a second sweep 1.0 s after") != std::string::npos, c.m_status != 0)
          << c.m_name << " " << command << ": " << run.m_output;
    }
  }
}

TEST_F(ResponseCliTest, BadOptionsAreRefusedBeforeTheWork) {
  const std::string wav = Save("speaker.wav", Record(Scaled(Played(20, 20000), kGain), 20));
  fs::create_directory(Path("dir"));
  // A FIFO is not a regular file, and as an output path it must be refused up front like the
  // directory.
  mkfifo(Path("fifo").c_str(), 0600);
  const char* bad[] = {"--smooth 1/5",
                       "--gate -1",
                       "--gate 0",
                       "--points 100 --ppo 12",
                       "--points 1",
                       "--ir-length 0",
                       "--ir ir.raw",
                       "--png picture.bmp",
                       "--svg picture.png",
                       "--minimum-phase-band 100",
                       "--minimum-phase-band 5000:100",
                       "--minimum-phase-band 20:30000",
                       "--csd-window 0",
                       "--csd-slices 0",
                       "--csd-slices 2.5",
                       "--csd-step -1",
                       "--csd-slices 40 --csd-step 1",  // past the window's fade-out
                       "--repeat 0",
                       "--repeat 9",
                       "--repeat 1.5",
                       "--csv " /* dir */,
                       "--frd " /* fifo */,
                       "--group-delay " /* dir */};
  // The three path options are completed here with the directory or the FIFO made above.
  for (size_t i = 0; i < std::size(bad); ++i) {
    std::string options = bad[i];
    if (options == "--csv ") options += Path("dir");
    if (options == "--frd ") options += Path("fifo");
    if (options == "--group-delay ") options += Path("dir");
    const CRun run = RunCli("response " + wav + " " + options);
    EXPECT_EQ(run.m_status, 2) << options << ": " << run.m_output;
    // No "delay" in the output shows the refusal came before any analysis, since the delay is only
    // reported after deconvolution.
    EXPECT_EQ(run.m_output.find("delay"), std::string::npos) << options;  // refused before analysing
  }
  // Without a recording to read, the command is refused.
  EXPECT_EQ(RunCli("response").m_status, 2);
  // measure --response: refused before a measurement is made.
  EXPECT_EQ(RunCli("measure --fast --response " + Path("dir")).m_status, 2);
  // The response gate is checked before measuring too, like the output path above it.
  EXPECT_EQ(RunCli("measure --fast --response " + Path("r.csv") + " --response-gate -1").m_status, 2);
}

}  // namespace
