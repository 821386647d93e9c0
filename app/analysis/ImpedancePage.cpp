/*
 * Loads an impedance jig's stereo recording off the interface thread, then draws |Z| and its
 * phase, with the fitted parameters as text under the plot. Both Load overloads read their
 * settings on the interface thread and pack them into a closure. Start waits for any earlier run,
 * then hands that closure to QtConcurrent. OnComputed copies the finished Result into m_shown on
 * the interface thread, redraws and emits Done. Draw, Summary and Export read only m_shown, so the
 * file saved is the curve last computed. Compute stops at the first failure and leaves the reason
 * in m_error with an empty curve.
 */
#include "app/analysis/ImpedancePage.h"

#include "analysis/impedance/ImpedanceError.h"
#include "analysis/impedance/ImpedanceText.h"
#include "analysis/project/MemoryFile.h"
#include "app/analysis/AnalysisExport.h"
#include "app/analysis/AnalysisPlot.h"
#include "cli/phonometrica/StereoRecording.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Used only to turn std::arg's radians into degrees for the phase curve.
constexpr double kPi = 3.14159265358979323846;
// The resistor box's upper limit; its lower limit is zero, and CheckResistor decides which values
// are refused.
constexpr double kMaxResistorOhm = 100000.0;
// Magnitude and phase curve colours.
const QColor kMagnitude(0, 90, 200);
const QColor kPhase(220, 50, 32);

// path: where the recording is read from; name: what the messages call it.
ImpedancePage::Result Compute(const std::string& path, const QString& name, double rOhm, int driverChannel) {
  // The settings go into the result before any check, so even a refused result carries what it was
  // analysed with.
  ImpedancePage::Result out;
  out.m_name = name;
  out.m_rOhm = rOhm;
  out.m_driverChannel = driverChannel;
  // The resistor is checked before the file is opened, so a refused value never reads the
  // recording.
  const EImpedanceError resistor = ImpedanceMeasurement::CheckResistor(rOhm);
  if (resistor != EImpedanceError::None) {
    out.m_error = ImpedanceError::Text(resistor);
    return out;
  }
  StereoRecording channels;
  std::string error;
  if (!StereoRecording::Read(path, channels, error)) {
    out.m_error = QString::fromStdString(error);
    return out;
  }
  // The file is read a second time as raw bytes so that a project can store the recording itself;
  // this happens only after StereoRecording::Read accepted it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  out.m_recording = std::make_shared<const std::string>(bytes.str());
  // driverChannel 1 takes the first channel as the driver and the second as the output; any other
  // value, such as 2, swaps them.
  const std::vector<int16_t>& driver = driverChannel == 1 ? channels.m_first : channels.m_second;
  const std::vector<int16_t>& output = driverChannel == 1 ? channels.m_second : channels.m_first;
  // The sample count comes from the output channel, and the sweep range is the one the page
  // expects a jig recording to hold.
  const JigChannels jig{output.data(), driver.data(), static_cast<int32_t>(output.size()), ImpedancePage::kSweepFromHz,
                        ImpedancePage::kSweepToHz};
  ComplexCurve ratio;
  EAnalysisError detail = EAnalysisError::None;
  const EImpedanceError measured = ImpedanceMeasurement::Ratio(jig, EJigLoad::Driver, ratio, detail);
  if (measured != EImpedanceError::None) {
    out.m_error = QString::fromStdString(ImpedanceError::Describe(measured, detail));
    return out;
  }
  out.m_impedance = ImpedanceMeasurement::Impedance(ratio, rOhm);
  const EImpedanceError fitted =
      ImpedanceFit::Fit(out.m_impedance, std::numeric_limits<double>::quiet_NaN(), out.m_parameters);
  // A failed fit keeps the curve: only m_fitted and m_fitProblem record it, so the curve is still
  // drawn and can still be exported as ZMA or CSV.
  out.m_fitted = fitted == EImpedanceError::None;
  if (!out.m_fitted) out.m_fitProblem = QString("no parameters: ") + ImpedanceError::Text(fitted);
  return out;
}

}  // namespace

// The watcher is a child of the page, so it is deleted with it; the destructor waits first.
ImpedancePage::ImpedancePage(AnalysisPlot* plot, QWidget* parent)
    : QWidget(parent), m_plot(plot), m_watcher(new QFutureWatcher<Result>(this)) {
  auto* load = new QPushButton("Load &jig recording...");
  load->setObjectName("impedanceLoadButton");
  load->setToolTip(
      "A two-channel recording of the impedance jig (16-bit, 48000 Hz): one channel at the output, one across "
      "the driver, as phonometrica-cli impedance --save-recording keeps it");
  m_resistor = new QDoubleSpinBox;
  m_resistor->setObjectName("resistorBox");
  m_resistor->setRange(0.0, kMaxResistorOhm);
  m_resistor->setDecimals(2);
  m_resistor->setValue(kDefaultResistorOhm);
  m_resistor->setSuffix(QString::fromUtf8(" \u03a9"));
  m_resistor->setKeyboardTracking(false);
  m_resistor->setToolTip("The jig's reference resistor");
  auto* resistorLabel = new QLabel("Resis&tor:");
  resistorLabel->setBuddy(m_resistor);
  m_channel = new QComboBox;
  m_channel->setObjectName("driverChannelBox");
  m_channel->addItem("channel 1", 1);
  m_channel->addItem("channel 2", 2);
  // Index 1 is "channel 2", the same default as Result's m_driverChannel.
  m_channel->setCurrentIndex(1);
  auto* channelLabel = new QLabel("Driver inp&ut:");
  channelLabel->setBuddy(m_channel);
  m_logOhms = new QCheckBox("Log ohms (&K)");
  m_logOhms->setObjectName("logOhmsCheck");
  m_logOhms->setChecked(true);
  m_parameters = new QLabel;
  m_parameters->setObjectName("parametersLabel");
  m_parameters->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_parameters->setWordWrap(true);

  // Two rows: in one the page would widen the window past a small screen at scale 2.
  auto* bar = new QGridLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  bar->addWidget(load, 0, 0, 1, 2);
  bar->addWidget(m_logOhms, 0, 2, 1, 2);
  bar->addWidget(resistorLabel, 1, 0);
  bar->addWidget(m_resistor, 1, 1);
  bar->addWidget(channelLabel, 1, 2);
  bar->addWidget(m_channel, 1, 3);
  bar->setColumnStretch(4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(m_plot, 1);
  layout->addWidget(m_parameters);

  // The log y axis matches the check box, which starts checked.
  m_plot->SetLogX(true);
  m_plot->SetLogY(true);
  m_plot->SetLabels("Frequency (Hz)", QString::fromUtf8("Impedance (\u03a9)"), "Phase (degrees)");
  m_plot->SetUnits("Hz", QString::fromUtf8("\u03a9"), QString::fromUtf8("\u00b0"));
  connect(load, &QPushButton::clicked, this, &ImpedancePage::RecordingAsked);
  // Toggling only switches the plot's axis; nothing is recomputed.
  connect(m_logOhms, &QCheckBox::toggled, this, [this](bool on) { m_plot->SetLogY(on); });
  connect(m_watcher, &QFutureWatcherBase::finished, this, &ImpedancePage::OnComputed);
  // With an empty m_shown this draws no series and shows Summary's prompt to load a recording.
  Draw();
}

ImpedancePage::~ImpedancePage() { m_watcher->waitForFinished(); }

void ImpedancePage::Start(std::function<Result()> compute) {
  // Blocks the interface thread until a running analysis ends, so only one runs at a time and the
  // watcher then follows the newest one.
  m_watcher->waitForFinished();  // one at a time: the newest is shown
  m_watcher->setFuture(QtConcurrent::run(std::move(compute)));
}

void ImpedancePage::Load(const QString& path) {
  // Widgets are read here, on the interface thread. The closure captures copies only, with the
  // path as a std::string, so the worker never touches a widget.
  const double rOhm = m_resistor->value();
  const int channel = m_channel->currentData().toInt();
  const QString name = QFileInfo(path).completeBaseName();
  Start([path = path.toStdString(), name, rOhm, channel] { return Compute(path, name, rOhm, channel); });
}

void ImpedancePage::Load(const QString& name, std::string recording, double rOhm, int driverChannel) {
  // The widgets show what the project's recording was analysed with, so a later Load(path) uses
  // the same settings.
  SetResistorOhm(rOhm);
  SetDriverChannel(driverChannel);
  Start([name, recording = std::move(recording), rOhm, driverChannel] {
    // MemoryFile gives Compute a path to the bytes; it lives until the closure returns.
    const MemoryFile memory(recording);
    Result out = Compute(memory.Path(), name, rOhm, driverChannel);
    // The messages name the measurement, not the memory file.
    out.m_error.replace(QString::fromStdString(memory.Path()), name);
    return out;
  });
}

// Waits for a running analysis, then empties m_shown, which clears the plot and restores the
// prompt.
void ImpedancePage::Clear() {
  m_watcher->waitForFinished();
  m_shown = Result{};
  Draw();
}

void ImpedancePage::SetResistorOhm(double ohm) { m_resistor->setValue(ohm); }
// Any value other than 1 selects the second entry.
void ImpedancePage::SetDriverChannel(int channel) { m_channel->setCurrentIndex(channel == 1 ? 0 : 1); }
void ImpedancePage::SetLogOhms(bool log) { m_logOhms->setChecked(log); }
bool ImpedancePage::Busy() const { return m_watcher->isRunning(); }

void ImpedancePage::OnComputed() {
  // A finished future that carries no result leaves the shown one as it was, and Done is not
  // emitted.
  if (m_watcher->future().resultCount() == 0) return;
  m_shown = m_watcher->result();
  Draw();
  emit Done();
}

QString ImpedancePage::Summary() const {
  // Checked in order: an error, then no curve yet, then a failed fit, and only then the
  // parameters.
  if (!m_shown.m_error.isEmpty()) return m_shown.m_name + ": " + m_shown.m_error;
  if (m_shown.m_impedance.m_frequency.empty()) return "Load a jig recording to see the driver's impedance.";
  if (!m_shown.m_fitted) return m_shown.m_name + ": " + m_shown.m_fitProblem;
  QByteArray text;
  // The same summary writer the text output uses, captured into bytes instead of a file.
  AnalysisExport::Capture([this](FILE* f) { return ImpedanceText::WriteSummary(f, m_shown.m_parameters, nullptr); },
                          text);
  // One line of "name value" pairs (wrapped when narrow): the curve keeps the height.
  QStringList pairs;
  // Each non-empty line is squeezed to single spaces and joined, so "a  1\nb 2\n" becomes "a 1;  b
  // 2".
  for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
    pairs << line.simplified();
  return pairs.join(";  ");
}

void ImpedancePage::Draw() {
  const ComplexCurve& z = m_shown.m_impedance;
  std::vector<PlotSeries> series;
  if (!z.m_frequency.empty()) {
    // Both curves take the frequency vector as x; their y values are filled in the loop below.
    PlotSeries magnitude{QString::fromUtf8("|Z|"), kMagnitude, z.m_frequency, {}};
    PlotSeries phase{"Phase", kPhase, z.m_frequency, {}};
    phase.m_rightAxis = true;
    phase.m_dashed = true;
    for (const std::complex<double>& v : z.m_value) {
      magnitude.m_y.push_back(std::abs(v));
      // std::arg lies in -pi to pi, so the phase is drawn between -180 and 180 degrees.
      phase.m_y.push_back(std::arg(v) * 180.0 / kPi);
    }
    series.push_back(std::move(magnitude));
    series.push_back(std::move(phase));
  }
  m_plot->SetTitle(m_shown.m_name);
  m_plot->SetSeries(std::move(series));
  // The view is refitted on every draw, so a new curve is never left outside an old zoom.
  m_plot->ResetView();
  m_parameters->setText(Summary());
}

bool ImpedancePage::Export(EFile kind, const QString& path, QString& error) const {
  const ComplexCurve& z = m_shown.m_impedance;
  // None of the three formats is written without a curve.
  if (z.m_frequency.empty()) {
    error = "no impedance curve is shown";
    return false;
  }
  switch (kind) {
    case EFile::Zma:
      return AnalysisExport::SaveText(
          path, [&z](FILE* f) { return ImpedanceText::WriteZma(f, z); }, error);
    case EFile::Csv:
      return AnalysisExport::SaveText(
          path, [&z](FILE* f) { return ImpedanceText::WriteCsv(f, z); }, error);
    case EFile::Json:
      // JSON holds only the fitted parameters, so a failed fit refuses with the fit's own reason.
      if (!m_shown.m_fitted) {
        error = m_shown.m_fitProblem;
        return false;
      }
      return AnalysisExport::SaveText(
          path, [this](FILE* f) { return ImpedanceText::WriteJson(f, m_shown.m_parameters, nullptr); }, error);
  }
  // Reached only for a value outside EFile.
  return false;
}
