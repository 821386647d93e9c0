// phonometrica-cli impedance: a driver's impedance through a one-resistor jig
// (one input across the driver, the other at the output), its small-signal
// parameters, and the jig's own calibration. Measured through the sound card's
// two input channels, from a two-channel recording, or with
// PHONOMETRICA_SIMULATOR=1 from the simulated jig (PHONOMETRICA_SIM_DRIVER).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "analysis/impedance/ImpedanceText.h"
#include "analysis/impedance/JigCalibration.h"
#include "audio/MeasurementSignal.h"
#include "audio/sim/DriverJig.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphHelper.h"
#include "cli/phonometrica/CResponseViews.h"
#include "cli/phonometrica/CommandImpedance.h"
#include "cli/phonometrica/Commands.h"
#include "cli/phonometrica/LiveJigCapture.h"
#include "cli/phonometrica/StereoRecording.h"
#include "common/CUtil.h"
#include "common/picture/CFilePlan.h"
#include "wave/CWaveReadFile.h"

namespace {

constexpr const char* kCommand = "impedance";
// The default sweep range, used when --fmin or --fmax is absent.
constexpr double kDefaultFMin = 5.0;
constexpr double kDefaultFMax = 22000.0;
// Factors to SI units: grams to kilograms, litres to cubic metres, square centimetres to square
// metres; e.g. --sd-cm2 200 becomes 0.02 m².
constexpr double kGrams = 1e-3;
constexpr double kLitres = 1e-3;
constexpr double kSquareCentimetres = 1e-4;
// Text outputs treat "-" as standard output; pictures and the jig file get the default handling
// instead.
constexpr auto kText = CFileReplace::EDash::StandardOutput;
// The only values --calibrate accepts; ReadRequest searches this list.
constexpr const char* kCalibrationLoads[] = {"open", "short", "resistor"};

constexpr COptionRule kOptions[] = {
    {"--r-ohm", nullptr, true, "the jig's reference resistor in ohms (stored in a --jig file)"},
    {"--recording", nullptr, true,
     "the jig's two-channel recording (16-bit, 48000 Hz): one channel at the output, one across the driver; without "
     "it the jig is measured through the sound card's two input channels"},
    {"--driver-channel", nullptr, true,
     "which input or recording channel reads the driver: 1 or 2 (2); the other reads the output"},
    {"--input", nullptr, true, "input device the jig is wired to (the first input when not given)"},
    {"--output", nullptr, true, "output device that drives the jig (the default output when not given)"},
    {"--gain-db", nullptr, true, "input gain in dB, -12 to +12 (0): both channels must stay below full scale"},
    {"--fmin", nullptr, true, "the sweep's start frequency in Hz (5)"},
    {"--fmax", nullptr, true, "the sweep's end frequency in Hz (22000)"},
    {"--jig", nullptr, true, "the jig's calibration file, applied (and written by --calibrate)"},
    {"--calibrate", nullptr, true,
     "measure the jig itself into the --jig file: open (clips apart), short (clips together) or resistor"},
    {"--known-ohm", nullptr, true, "the value of the resistor in the driver's place for --calibrate resistor"},
    {"--zma", nullptr, true, "file for the impedance as ZMA: frequency ohm degrees (- for standard output)"},
    {"--csv", nullptr, true, "file for the impedance: frequency_hz,ohm,phase_deg (- for standard output)"},
    {"--ts", nullptr, true, "file for the driver's parameters as JSON (- for standard output)"},
    {"--png", nullptr, true, "picture of the impedance and its phase (FILE.png)"},
    {"--svg", nullptr, true, "picture of the impedance and its phase as SVG (FILE.svg)"},
    {"--re-ohm", nullptr, true, "the coil's DC resistance read with an ohmmeter: held in the fit instead of fitted"},
    {"--added-mass-g", nullptr, true, "second measurement with this mass in grams on the cone: Vas, Mms, Cms, Bl"},
    {"--box-litres", nullptr, true, "second measurement with the driver sealed in a box of this volume"},
    {"--sd-cm2", nullptr, true, "the cone's area in square centimetres, for the second measurement"},
    {"--second-recording", nullptr, true, "the second measurement's two-channel recording"},
    {"--save-recording", nullptr, true, "keep the jig's two-channel recording, measured or simulated, as a WAV file"},
    {"--force", nullptr, false, "replace outputs that are read-only to you"},
};

// Every option the command reads. Numbers that may be absent start as NaN, so later checks use
// isnan rather than a zero that could be a real value.
struct Request {
  std::string m_recording, m_second, m_jig, m_calibrate, m_zma, m_csv, m_ts, m_save, m_png, m_svg, m_input, m_output;
  double m_gainDb = 0.0;
  int m_driverChannel = 2;
  double m_rOhm = std::nan(""), m_reOhm = std::nan(""), m_knownOhm = std::nan("");
  double m_massG = std::nan(""), m_boxLitres = std::nan(""), m_sdCm2 = std::nan("");
  double m_fMin = kDefaultFMin, m_fMax = kDefaultFMax;
  // True when any impedance curve, as text or as a picture, was asked for.
  bool Curves() const { return !m_zma.empty() || !m_csv.empty() || !m_png.empty() || !m_svg.empty(); }
  // A second measurement is asked for by a mass or a box volume; --second-recording alone does not
  // ask for one.
  bool SecondMeasurement() const { return !std::isnan(m_massG) || !std::isnan(m_boxLitres); }
  // When any text output goes to standard output, RunImpedance sends the summary to stderr so it
  // does not mix into that output.
  bool ToStandardOutput() const {
    for (const std::string* path : {&m_zma, &m_csv, &m_ts}) {
      if (*path == CFileReplace::kStandardOutput) return true;
    }
    return false;
  }
};

// Lets each check set the message and return false in one statement.
bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// Reads every option into r, then checks how they combine, stopping at the first problem in the
// order written. It returns false with error set, and RunImpedance reports that as a usage error.
bool ReadRequest(COptionParser& parser, Request& r, std::string& error) {
  // The channel is read as a number like the others, then must be exactly 1 or 2, so 1.5 or 3 is
  // refused.
  double channel = 2.0;
  const std::tuple<const char*, double*> numbers[] = {{"--r-ohm", &r.m_rOhm},
                                                      {"--re-ohm", &r.m_reOhm},
                                                      {"--known-ohm", &r.m_knownOhm},
                                                      {"--added-mass-g", &r.m_massG},
                                                      {"--box-litres", &r.m_boxLitres},
                                                      {"--sd-cm2", &r.m_sdCm2},
                                                      {"--fmin", &r.m_fMin},
                                                      {"--fmax", &r.m_fMax},
                                                      {"--gain-db", &r.m_gainDb},
                                                      {"--driver-channel", &channel}};
  for (const auto& [name, value] : numbers) {
    // Each field's current value is passed as the default, so an absent option leaves NaN or the
    // preset in place.
    if (!parser.Number(name, *value, *value)) return Fail(error, parser.Error());
  }
  // Re-reads the options that must be positive. !(value > 0.0) refuses zero, negatives and NaN
  // alike, and the test only applies when the option was given.
  for (const char* positive : {"--re-ohm", "--known-ohm", "--added-mass-g", "--box-litres", "--sd-cm2"}) {
    double value = 0.0;
    parser.Number(positive, 0.0, value);
    if (parser.Has(positive) && !(value > 0.0)) return Fail(error, std::string(positive) + " wants a value above zero");
  }
  if (channel != 1.0 && channel != 2.0) return Fail(error, "--driver-channel wants 1 or 2");
  r.m_driverChannel = static_cast<int>(channel);
  if (!CCommandLine::CheckRange(r.m_fMin, r.m_fMax, error)) return false;
  const std::tuple<const char*, std::string*> texts[] = {{"--recording", &r.m_recording},
                                                         {"--second-recording", &r.m_second},
                                                         {"--jig", &r.m_jig},
                                                         {"--calibrate", &r.m_calibrate},
                                                         {"--zma", &r.m_zma},
                                                         {"--csv", &r.m_csv},
                                                         {"--ts", &r.m_ts},
                                                         {"--save-recording", &r.m_save},
                                                         {"--png", &r.m_png},
                                                         {"--svg", &r.m_svg},
                                                         {"--input", &r.m_input},
                                                         {"--output", &r.m_output}};
  for (const auto& [name, value] : texts)
    *value = parser.Text(name, "");
  // The ending is ".png" or ".svg" in any letter case: --png plot.PNG passes, while --png plot.svg
  // is refused.
  for (const auto& [path, ending] : {std::pair{&r.m_png, "png"}, std::pair{&r.m_svg, "svg"}}) {
    if (!path->empty() && !CResponseViews::HasEnding(*path, (std::string(".") + ending).c_str()))
      return Fail(error, std::string("--") + ending + " needs a ." + ending + " file name");
  }
  // Calibration measures the jig alone: it needs a jig file to store into and must not ask for
  // curves, parameters or a second measurement.
  if (!r.m_calibrate.empty()) {
    if (std::find(std::begin(kCalibrationLoads), std::end(kCalibrationLoads), r.m_calibrate) ==
        std::end(kCalibrationLoads)) {
      return Fail(error, "--calibrate wants open, short or resistor");
    }
    if (r.m_jig.empty()) return Fail(error, "--calibrate needs the --jig file to store the calibration in");
    // The two sides must agree: resistor without --known-ohm, or --known-ohm with open or short,
    // are both refused.
    if ((r.m_calibrate == "resistor") != parser.Has("--known-ohm"))
      return Fail(error, "--known-ohm goes with --calibrate resistor, which needs it");
    if (r.Curves() || !r.m_ts.empty() || r.SecondMeasurement())
      return Fail(error, "--calibrate measures the jig alone: it writes no curve and no parameters");
  }
  if (parser.Has("--added-mass-g") && parser.Has("--box-litres"))
    return Fail(error, "--added-mass-g and --box-litres are two ways of one second measurement: give one");
  // The cone's area is needed for either kind of second measurement, because the fit uses it for
  // Vas and the mechanics.
  if (r.SecondMeasurement() && !parser.Has("--sd-cm2"))
    return Fail(error, "the second measurement needs the cone's area: give --sd-cm2");
  if (!r.m_second.empty() && !r.SecondMeasurement())
    return Fail(error, "--second-recording needs --added-mass-g or --box-litres");
  // Reading recordings, the second measurement needs its own file. The live case is checked later
  // in ChannelSource::Prepare.
  if (r.SecondMeasurement() && !r.m_recording.empty() && r.m_second.empty())
    return Fail(error, "the second measurement needs its recording: give --second-recording");
  if (!r.m_save.empty() && !r.m_recording.empty())
    return Fail(error, "--save-recording keeps a measured or simulated recording; --recording is already a file");
  // Giving any of these options counts as measuring through the card, even at a default value such
  // as --gain-db 0.
  const bool measuring = parser.Has("--input") || parser.Has("--output") || parser.Has("--gain-db");
  if (measuring && !r.m_recording.empty())
    return Fail(error, "--input, --output and --gain-db measure through the sound card; --recording reads a file");
  return CCommandLine::CheckGain(r.m_gainDb, error);
}

// Checks every input and output before any measurement, so a bad path fails before a sweep is
// played. When calibrating, the jig file is an output to be written; otherwise it is an input to
// be read.
bool CheckFiles(const Request& r, bool jigIsOutput, std::string& message) {
  CFilePlan plan;
  if (!r.m_recording.empty()) plan.Input(r.m_recording, "--recording");
  if (!r.m_second.empty()) plan.Input(r.m_second, "--second-recording");
  if (!r.m_jig.empty() && !jigIsOutput) plan.Input(r.m_jig, "--jig");
  if (jigIsOutput) plan.Output(r.m_jig, "--jig");
  for (const auto& [path, option] : {std::pair{&r.m_zma, "--zma"}, {&r.m_csv, "--csv"}, {&r.m_ts, "--ts"}}) {
    if (!path->empty()) plan.Output(*path, option, kText);
  }
  for (const auto& [path, option] : {std::pair{&r.m_png, "--png"}, {&r.m_svg, "--svg"}}) {
    if (!path->empty()) plan.Output(*path, option);
  }
  if (!r.m_save.empty()) plan.Output(r.m_save, "--save-recording");
  return plan.Check(message);
}

// CWaveReadFile opens the file, and Release hands its stream to this function, which closes it
// after reading. Any error is prefixed with the jig file's path.
bool LoadJig(const std::string& path, JigCalibration& jig, std::string& error) {
  CWaveReadFile file;
  if (!file.Open(path.c_str())) return Fail(error, path + ": " + file.OpenProblem());
  FILE* stream = file.Release();
  const bool read = JigCalibration::Read(stream, jig, error);
  std::fclose(stream);
  if (!read) error = path + ": " + error;
  return read;
}

// Where the two channels come from: the recordings, or the simulated jig.
class ChannelSource {
 public:
  // Holds a reference to the request, which must outlive the source.
  explicit ChannelSource(const Request& r) : m_request(r) {}

  // Picks the source in this order: recording files when --recording is given, else live through
  // the sound card unless PHONOMETRICA_SIMULATOR is exactly "1", else the simulated jig. The
  // simulator also needs the driver variable to parse, and a sweep built for the range.
  bool Prepare(std::string& error) {
    if (!m_request.m_recording.empty()) return true;
    const char* simulator = std::getenv("PHONOMETRICA_SIMULATOR");
    // Only the exact string "1" turns on the simulator; unset, "0" or "yes" all measure live.
    if (simulator == nullptr || std::strcmp(simulator, "1") != 0) {
      m_live = true;
      // The driver's load changes between the two: each is its own recording.
      if (m_request.SecondMeasurement() && m_request.m_second.empty())
        return Fail(error, "the second measurement needs its recording: give --second-recording");
      return true;
    }
    const char* driver = std::getenv(DriverJig::kVariable);
    if (driver == nullptr)
      return Fail(error, std::string("the simulated jig needs a driver: set ") + DriverJig::kVariable);
    if (!DriverJig::Parse(driver, m_setup, error)) return false;
    // The simulated second measurement derives the changed driver from the moving mass, so a
    // missing or zero mms_g is refused.
    if (m_request.SecondMeasurement() && !(m_setup.m_mmsG > 0.0))
      return Fail(error, std::string("the simulated second measurement needs the moving mass: add mms_g to ") +
                             DriverJig::kVariable);
    m_signal = std::make_unique<MeasurementSignal>();
    // A Build result of 0 is taken as no usable sweep for this range.
    if (m_signal->Build(m_request.m_fMin, m_request.m_fMax) == 0) return Fail(error, "no signal for this range");
    return true;
  }

  // The first or the second measurement's channels.
  bool Take(bool second, double rOhm, StereoRecording& channels, std::string& error) {
    // With --recording both measurements come from files. Live, the first is measured through the
    // card and the second is read from --second-recording, which Prepare made sure was given.
    if (!m_request.m_recording.empty() || (m_live && second)) {
      return StereoRecording::Read(second ? m_request.m_second : m_request.m_recording, channels, error);
    }
    if (m_live) return MeasureLive(channels, error);
    const JigRecording recorded = DriverJig::Record(m_signal->Samples(), m_signal->Length(), Driver(second), rOhm);
    const bool driverFirst = m_request.m_driverChannel == 1;
    // The simulated channels are put in the order --driver-channel names, so MeasureRatio can pick
    // them the same way for every source.
    channels.m_first = driverFirst ? recorded.m_driver : recorded.m_output;
    channels.m_second = driverFirst ? recorded.m_output : recorded.m_driver;
    // Only the first simulated measurement is saved to --save-recording; for the second this
    // always returns true.
    return second || m_request.m_save.empty() || channels.Write(m_request.m_save, error);
  }

  bool Live() const { return m_live; }

 private:
  // Passes the request's device, range and gain to the live capture, prints its warnings, then
  // saves the capture when --save-recording was given.
  bool MeasureLive(StereoRecording& channels, std::string& error) const {
    CMeasureSession::CSettings settings;
    settings.m_input = m_request.m_input;
    settings.m_output = m_request.m_output;
    settings.m_fMin = m_request.m_fMin;
    settings.m_fMax = m_request.m_fMax;
    settings.m_gainDb = m_request.m_gainDb;
    std::vector<std::string> warnings;
    if (!LiveJigCapture::Measure(settings, m_request.m_driverChannel, channels, warnings, error)) return false;
    CCommandLine::Warn(kCommand, warnings);
    return m_request.m_save.empty() || channels.Write(m_request.m_save, error);
  }

  // The simulated driver: unchanged for the first measurement, and for the second either loaded
  // with the added mass or sealed in the box.
  DriverParameters Driver(bool second) const {
    if (!second) return m_setup.m_driver;
    const double mms = m_setup.m_mmsG * kGrams;
    if (!std::isnan(m_request.m_massG)) {
      // A positive added mass in the simulator setup wins over --added-mass-g.
      const double added = m_setup.m_addedMassG > 0.0 ? m_setup.m_addedMassG : m_request.m_massG;
      return DriverModel::WithAddedMass(m_setup.m_driver, mms, added * kGrams);
    }
    // The box's compliance against the driver's: Vas / Vb, Vas from the moving mass and the cone's area.
    const double ws = 2.0 * DriverModel::kPi * m_setup.m_driver.m_fsHz;
    // A positive cone area in the setup wins over --sd-cm2.
    const double sd = (m_setup.m_sdCm2 > 0.0 ? m_setup.m_sdCm2 : m_request.m_sdCm2) * kSquareCentimetres;
    const double c = DriverModel::kSoundSpeed;
    // Vas = ρc²Sd²/(ωs²Mms); dividing by the box volume gives the compliance ratio, e.g. Vas 0.04
    // m³ in --box-litres 20 (0.02 m³) gives 2.
    const double vas = DriverModel::kAirDensity * c * c * sd * sd / (ws * ws * mms);
    return DriverModel::InClosedBox(m_setup.m_driver, vas / (m_request.m_boxLitres * kLitres));
  }

  const Request& m_request;
  bool m_live = false;  // through the sound card
  // Filled only for the simulated jig; it is left default when reading files or measuring live.
  DriverJigSetup m_setup;
  // Built only for the simulated jig, so the live and file paths never touch it.
  std::unique_ptr<MeasurementSignal> m_signal;
};

// One measurement's ratio, after the level at the driver is told; 0 or the exit status after a message.
int MeasureRatio(const Request& r, ChannelSource& source, bool second, double rOhm, EJigLoad load,
                 ComplexCurve& ratio) {
  StereoRecording channels;
  std::string error;
  if (!source.Take(second, rOhm, channels, error))
    return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
  const bool driverFirst = r.m_driverChannel == 1;
  const std::vector<int16_t>& driver = driverFirst ? channels.m_first : channels.m_second;
  const std::vector<int16_t>& output = driverFirst ? channels.m_second : channels.m_first;
  // The sample count is taken from the output channel.
  const JigChannels jig{output.data(), driver.data(), static_cast<int32_t>(output.size()), r.m_fMin, r.m_fMax};
  EAnalysisError detail = EAnalysisError::None;
  const EImpedanceError result = ImpedanceMeasurement::Ratio(jig, load, ratio, detail);
  const char* which = second ? "second measurement" : "measurement";
  if (result != EImpedanceError::None) {
    return CCommandLine::Report(kCommand, std::string(which) + ": " + ImpedanceError::Describe(result, detail),
                                CCommandLine::kRefusedInput);
  }
  const double level = ImpedanceMeasurement::PeakDbfs(jig.m_driver, jig.m_count);
  std::fprintf(stderr, "%s: the level at the driver peaks at %.1f dBFS\n", which, level);
  if (level > ImpedanceMeasurement::kSmallSignalPeakDbfs) {
    CCommandLine::Warn(kCommand, {"the level at the driver is high enough to move the cone beyond its small-signal "
                                  "range: lower the output level for the parameters"});
  }
  return 0;
}

// Measures one load (open, short or a known resistor), stores it in the jig calibration, then
// writes the whole calibration to the --jig file.
int Calibrate(const Request& r, ChannelSource& source, JigCalibration& jig, double rOhm) {
  // "resistor" is measured as a driver load, since a known resistor sits in the driver's place.
  const EJigLoad load = r.m_calibrate == "short"  ? EJigLoad::Short
                        : r.m_calibrate == "open" ? EJigLoad::Open
                                                  : EJigLoad::Driver;
  ComplexCurve ratio;
  if (const int status = MeasureRatio(r, source, false, rOhm, load, ratio); status != 0) return status;
  if (load == EJigLoad::Open) jig.SetOpen(ratio);
  if (load == EJigLoad::Short) jig.SetShort(ratio);
  if (load == EJigLoad::Driver) jig.SetResistor(ratio, rOhm, r.m_knownOhm);
  // The reference resistor is always stored, so a later run with this jig file can leave out
  // --r-ohm.
  jig.SetResistorOhm(rOhm);
  std::string error;
  // EDash::File means a --jig of "-" names a file rather than standard output.
  if (!CFileReplace::Write(
          r.m_jig, CFileReplace::EDash::File, [&jig](FILE* f) { return jig.Write(f); }, error))
    return CCommandLine::Report(kCommand, error, 1);
  std::printf("the jig's %s calibration is stored in %s\n", r.m_calibrate.c_str(), r.m_jig.c_str());
  return 0;
}

// The fitted parameters of one measurement: true, or false after a message. When
// only the curve was asked for, a curve without parameters (a vented box's) is a note.
bool FitDriver(const Request& r, const ComplexCurve& z, bool second, ThieleSmall& ts, bool curveOnly = false) {
  // A NaN m_reOhm means --re-ohm was not given, and the coil resistance is then fitted too.
  const EImpedanceError result = ImpedanceFit::Fit(z, r.m_reOhm, ts);  // the same coil in both measurements
  if (result == EImpedanceError::None) return true;
  if (curveOnly) {
    CCommandLine::Warn(kCommand, {std::string("no parameters: ") + ImpedanceError::Text(result)});
    return false;
  }
  CCommandLine::Report(kCommand, std::string(second ? "second measurement: " : "") + ImpedanceError::Text(result),
                       CCommandLine::kRefusedInput);
  return false;
}

bool WriteOutputs(const Request& r, const ComplexCurve& z, const ThieleSmall* ts, const DriverMechanics* mechanics,
                  const ImpedanceDrawing* drawing, bool live) {
  std::string error;
  const auto write = [&error](const std::string& path, const std::function<bool(FILE*)>& writer) {
    return path.empty() || CFileReplace::Write(path, kText, writer, error);
  };
  // The && chain stops at the first failed write, leaving its message in error. With ts null no
  // JSON is written, even when --ts was given.
  const bool written =
      write(r.m_zma, [&z](FILE* f) { return ImpedanceText::WriteZma(f, z); }) &&
      write(r.m_csv, [&z](FILE* f) { return ImpedanceText::WriteCsv(f, z); }) &&
      (ts == nullptr || write(r.m_ts, [&](FILE* f) { return ImpedanceText::WriteJson(f, *ts, mechanics); }));
  const std::string title =
      "Impedance: " + (!r.m_recording.empty() ? CUtil::FileStem(r.m_recording.c_str())
                                              : std::string(live ? "measured driver" : "simulated driver"));
  // Pictures are drawn only after every text output succeeded. drawing is non-null here because
  // RunImpedance hands picture requests without a drawing to the helper.
  for (const std::string* picture : {&r.m_png, &r.m_svg}) {
    if (written && !picture->empty() && !drawing->m_plot(z, title, *picture, error)) {
      CCommandLine::Report(kCommand, error, 1);
      return false;
    }
  }
  if (!written) CCommandLine::Report(kCommand, error, 1);
  return written;
}

}  // namespace

// Reads and checks the request, checks the files, loads the jig, then runs one path: a
// calibration, or a measurement with an optional fit and second measurement followed by the
// outputs. Each refusal returns an exit status once its message has been reported.
int RunImpedance(int argc, char** argv, const ImpedanceDrawing* drawing) {
  COptionParser parser(kOptions, std::size(kOptions));
  const char* synopsis =
      "--r-ohm OHM [--recording FILE.wav | [--input NAME] [--output NAME] [--gain-db DB]] [--driver-channel 1|2] "
      "[--jig FILE "
      "[--calibrate open|short|resistor "
      "[--known-ohm OHM]]] [--zma FILE|-] [--csv FILE|-] [--png FILE] [--svg FILE] [--ts FILE.json|-] [--re-ohm OHM] "
      "[--added-mass-g G | "
      "--box-litres L] [--sd-cm2 CM2] [--second-recording FILE.wav] [--save-recording FILE.wav]";
  const int parsed = CCommandLine::Parse(parser, kCommand, synopsis, argc, argv);
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  Request r;
  std::string error;
  if (!ReadRequest(parser, r, error)) return CCommandLine::Report(kCommand, error, CCommandLine::kUsageError);
  // A picture needs the drawing helper: the whole command runs there, so this process never loads Qt.
  if (drawing == nullptr && (!r.m_png.empty() || !r.m_svg.empty())) {
    // A negative status from the helper means it could not run; error then holds the reason.
    const int status = CGraphHelper::RunCommand(kCommand, argc, argv, error);
    return status >= 0 ? status : CCommandLine::Report(kCommand, error, 1);
  }
  const bool calibrating = !r.m_calibrate.empty();
  // Checked before anything is written, so an existing jig file is loaded even when calibrating,
  // and the new load is added to the ones already stored.
  const bool jigExists = !r.m_jig.empty() && access(r.m_jig.c_str(), F_OK) == 0;
  if (!CheckFiles(r, calibrating, error)) return CCommandLine::Report(kCommand, error, CCommandLine::kUsageError);
  JigCalibration jig;
  if ((jigExists || !calibrating) && !r.m_jig.empty() && !LoadJig(r.m_jig, jig, error))
    return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
  // --r-ohm wins over the value stored in the jig file; with neither, CheckResistor refuses the
  // value the calibration returns.
  const double rOhm = parser.Has("--r-ohm") ? r.m_rOhm : jig.ResistorOhm();
  if (const EImpedanceError resistor = ImpedanceMeasurement::CheckResistor(rOhm); resistor != EImpedanceError::None) {
    return CCommandLine::Report(kCommand, std::string(ImpedanceError::Text(resistor)) + ": give --r-ohm",
                                CCommandLine::kRefusedInput);
  }
  ChannelSource source(r);
  if (!source.Prepare(error)) return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
  if (calibrating) return Calibrate(r, source, jig, rOhm);

  ComplexCurve ratio;
  if (const int status = MeasureRatio(r, source, false, rOhm, EJigLoad::Driver, ratio); status != 0) return status;
  // Corrects the raw ratio with the jig's stored calibration to get the driver's impedance in
  // ohms.
  const ComplexCurve z = jig.Apply(ratio, rOhm);
  ThieleSmall ts;
  // A curve without parameters (a vented box) is still the curve asked for.
  const bool curveOnly = r.m_ts.empty() && !r.SecondMeasurement() && r.Curves();
  const bool parameters = FitDriver(r, z, false, ts, curveOnly);
  if (!parameters && !curveOnly) return CCommandLine::kRefusedInput;
  DriverMechanics mechanics;
  // The second measurement runs only after the first fit succeeded, and compares the two fits to
  // give the mechanical parameters.
  if (parameters && r.SecondMeasurement()) {
    ComplexCurve secondRatio;
    if (const int status = MeasureRatio(r, source, true, rOhm, EJigLoad::Driver, secondRatio); status != 0)
      return status;
    ThieleSmall secondTs;
    if (!FitDriver(r, jig.Apply(secondRatio, rOhm), true, secondTs)) return CCommandLine::kRefusedInput;
    const double sd = r.m_sdCm2 * kSquareCentimetres;
    // A NaN box volume means the second measurement used an added mass, because ReadRequest allows
    // only one of the two.
    const EImpedanceError result =
        std::isnan(r.m_boxLitres) ? ImpedanceFit::FromAddedMass(ts, secondTs, r.m_massG * kGrams, sd, mechanics)
                                  : ImpedanceFit::FromClosedBox(ts, secondTs, r.m_boxLitres * kLitres, sd, mechanics);
    if (result != EImpedanceError::None)
      return CCommandLine::Report(kCommand, ImpedanceError::Text(result), CCommandLine::kRefusedInput);
  }
  const DriverMechanics* second = r.SecondMeasurement() ? &mechanics : nullptr;
  if (!WriteOutputs(r, z, parameters ? &ts : nullptr, second, drawing, source.Live())) return 1;
  // The summary goes to stderr when a text output already went to stdout, so the two do not mix.
  if (parameters) ImpedanceText::WriteSummary(r.ToStandardOutput() ? stderr : stdout, ts, second);
  return 0;
}

// The command-line entry point has no drawing; a picture request is therefore handed to the graph
// helper process.
int RunImpedanceCommand(int argc, char** argv) { return RunImpedance(argc, argv, nullptr); }
