// The Analysis window off-screen, on recordings the simulated devices make:
// the curves drawn are the CLI's `response --csv` numbers, the list, the gate
// drag, the exports, the derived views against the CLI's files, each
// recording's own calibration, projects saved and opened again, and the
// remembered geometry.
#include "analysis/impedance/ImpedanceError.h"
#include "analysis/project/MeasurementProject.h"
#include "app/analysis/AnalysisPlot.h"
#include "app/analysis/AnalysisWindow.h"
#include "app/analysis/ImpedancePage.h"
#include "app/analysis/MeasurementList.h"
#include "common/CPreferences.h"
#include "tests/app/QtTestMain.h"
#include "wave/CRecordingFile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Single quotes keep the shell from splitting a path with spaces into several arguments.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

int RunCli(const std::string& arguments) {
  // The variable prefix applies only to this one command, so the CLI uses its simulated devices;
  // its output is discarded and std::system's status is returned, which the tests expect to be 0
  // on success.
  const std::string command =
      std::string("PHONOMETRICA_SIMULATOR=1 ") + Quote(PHONO_CLI_PATH) + " " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array, which never equals a non-empty expected
  // export.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three parallel columns, one entry per CSV row: frequency, level and phase.
struct CCsv {
  std::vector<double> f, level, phase;
};

CCsv ParseCsv(const QByteArray& text) {
  CCsv csv;
  std::istringstream in(text.toStdString());
  std::string line;
  // The first line is a header and is skipped; later rows that do not parse as three numbers are
  // dropped, so the columns always keep the same length.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    double f = 0, l = 0, p = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &l, &p) == 3) {
      csv.f.push_back(f);
      csv.level.push_back(l);
      csv.phase.push_back(p);
    }
  }
  return csv;
}

class AnalysisWindowTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test shares the three recordings: a, b made 6 dB
  // lower, and c with a 30 Hz lower limit and the same 6 dB.
  static void SetUpTestSuite() {
    // Kept on the heap as a static member; deleting it in TearDownTestSuite removes the folder and
    // every file the tests wrote into it.
    s_dir = new QTemporaryDir;
    // Two measurements of the simulated loudspeaker, 6 dB apart.
    ASSERT_EQ(RunCli("measure --fast --wav " + Quote(Path("a.wav"))), 0);
    ASSERT_EQ(RunCli("measure --fast --gain-db -6 --wav " + Quote(Path("b.wav"))), 0);
    // Another range: its timing is not comparable with the others'.
    ASSERT_EQ(RunCli("measure --fast --fmin 30 --gain-db -6 --wav " + Quote(Path("c.wav"))), 0);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // Path gives a std::string for CLI command lines, QPath a QString for the window's own calls;
  // both name files in the suite's folder.
  static std::string Path(const char* name) { return s_dir->filePath(name).toStdString(); }
  static QString QPath(const char* name) { return s_dir->filePath(name); }

  // Adds the files and waits until the worker has analysed them all.
  void Load(AnalysisWindow& window, std::initializer_list<const char*> names) {
    // The spy is made before any file is added, so an AnalysisDone sent during the adds is still
    // counted; one signal is expected for the whole batch.
    QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
    for (const char* name : names)
      window.AddRecording(QPath(name));
    ASSERT_TRUE(done.wait(60000));
    ASSERT_FALSE(window.Busy());
  }
  // Waits until nothing is analysed, rebuilt or worked out.
  static void Settle(AnalysisWindow& window) {
    // Polls every 10 ms for up to 6000 rounds, about 60 s, before failing.
    for (int i = 0; i < 6000 && window.Busy(); ++i)
      QTest::qWait(10);
    ASSERT_FALSE(window.Busy());
  }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  static QTemporaryDir* s_dir;
  // Constructing this member calls TestApplication(), so the QApplication exists before any test
  // body builds a window.
  QtApplicationScope m_app;
};
QTemporaryDir* AnalysisWindowTest::s_dir = nullptr;

// The level and phase drawn, and the CSV exported, are the CLI's for the same options.
TEST_F(AnalysisWindowTest, DrawsTheNumbersOfTheCliResponse) {
  AnalysisWindow window(nullptr);
  Load(window, {"a.wav"});
  struct CCase {
    double gate;
    int smooth;
  };
  // Ungated changes are rebuilt off the interface thread; the others at once.
  for (const CCase c : {CCase{0, 0}, CCase{5, 6}, CCase{20, 48}, CCase{2.5, 1}, CCase{0, 3}, CCase{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "gate " << c.gate << " smooth " << c.smooth);
    // Made before the options change, since an ungated rebuild may finish and signal before the
    // wait starts.
    QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
    window.SetGateMs(c.gate);
    window.SetSmoothing(c.smooth);
    if (window.Busy()) {
      // count() > 0 covers a rebuild that already finished; otherwise wait for it.
      ASSERT_TRUE(done.count() > 0 || done.wait(60000));
    }
    // The CLI command mirrors the window's options: --gate only when gating is on, smoothing N
    // passed as 1/N.
    std::string args = "response " + Quote(Path("a.wav")) + " --csv " + Quote(Path("cli.csv"));
    if (c.gate > 0) args += " --gate " + std::to_string(c.gate);
    if (c.smooth > 0) args += " --smooth 1/" + std::to_string(c.smooth);
    ASSERT_EQ(RunCli(args), 0);
    const QByteArray cliText = ReadAll(QPath("cli.csv"));
    const CCsv cli = ParseCsv(cliText);
    // Series 0 is the level and series 1 the phase, sampled at the same frequencies as the CLI's
    // rows.
    const std::vector<PlotSeries>& drawn = window.Plot(AnalysisWindow::EView::Response).Series();
    ASSERT_EQ(drawn.size(), 2u);  // level and phase
    ASSERT_EQ(drawn[0].m_x.size(), cli.f.size());
    ASSERT_GT(cli.f.size(), 100u);
    for (size_t i = 0; i < cli.f.size(); ++i) {
      ASSERT_NEAR(drawn[0].m_x[i], cli.f[i], 5e-7);
      ASSERT_NEAR(drawn[0].m_y[i], cli.level[i], 5e-7);
      // Phase is compared with a looser tolerance, 5e-5 against 5e-7 for frequency and level.
      ASSERT_NEAR(drawn[1].m_y[i], cli.phase[i], 5e-5);
    }
    QString error;
    ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Csv, QPath("window.csv"), error)) << error.toStdString();
    // The window's CSV export must be the CLI's file byte for byte, not merely close in value.
    EXPECT_EQ(ReadAll(QPath("window.csv")), cliText);
  }
}

// Recordings of repeated sweeps or with a reference channel are drawn as the
// CLI's response reads them: the sweeps averaged, the microphone divided by
// the reference (not the first sweep alone, nor the microphone alone).
// A window measurement of repeated sweeps (AddSamples with its count) likewise.
TEST_F(AnalysisWindowTest, RepeatedSweepsAndAReferenceAreReadAsTheCliReadsThem) {
  // Compares the window's response against the CLI's reading of the same layout.wav, which each
  // case overwrites.
  const auto expectCli = [](AnalysisWindow& window) {
    ASSERT_EQ(RunCli("response " + Quote(Path("layout.wav")) + " --csv " + Quote(Path("cli.csv"))), 0);
    const CCsv cli = ParseCsv(ReadAll(QPath("cli.csv")));
    const std::vector<PlotSeries>& drawn = window.Plot(AnalysisWindow::EView::Response).Series();
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].m_x.size(), cli.f.size());
    ASSERT_GT(cli.f.size(), 100u);
    for (size_t i = 0; i < cli.f.size(); ++i) {
      ASSERT_NEAR(drawn[0].m_y[i], cli.level[i], 5e-7) << cli.f[i] << " Hz";
      ASSERT_NEAR(drawn[1].m_y[i], cli.phase[i], 5e-5) << cli.f[i] << " Hz";
    }
  };
  // One recording of two repeated sweeps, one with a reference channel on channel 2 made 6 dB
  // lower.
  for (const char* made : {"--repeat 2", "--reference-channel 2 --gain-db -6"}) {
    SCOPED_TRACE(made);
    ASSERT_EQ(RunCli(std::string("measure --fast ") + made + " --force --wav " + Quote(Path("layout.wav"))), 0);
    AnalysisWindow window(nullptr);
    Load(window, {"layout.wav"});
    expectCli(window);
  }
  CWave wave;
  ASSERT_EQ(RunCli("measure --fast --repeat 2 --force --wav " + Quote(Path("layout.wav"))), 0);
  // The recording is read back to hand its raw samples, range and sweep count to AddSamples, as a
  // live measurement would.
  const CRecordingFile::CLoaded repeated = CRecordingFile::Load(Path("layout.wav").c_str(), wave);
  ASSERT_EQ(repeated.result, CRecordingFile::ELoad::Accepted);
  ASSERT_EQ(repeated.layout.m_sweeps, 2);
  AnalysisWindow window(nullptr);
  QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
  window.AddSamples(
      "made",
      std::vector<int16_t>(repeated.samples.samples.get(), repeated.samples.samples.get() + repeated.samples.count),
      repeated.fMin, repeated.fMax, repeated.layout.m_sweeps);
  ASSERT_TRUE(done.wait(60000));
  expectCli(window);
}

// Selected measurements averaged into a new row: as vectors when they share a
// timing, in power otherwise, the kind in the name and the tool tip; the
// average follows the options like any measurement.
TEST_F(AnalysisWindowTest, AveragesSelectedMeasurementsAsVectorsOrInPower) {
  AnalysisWindow window(nullptr);
  Load(window, {"a.wav", "b.wav", "c.wav"});
  const std::vector<AnalysisMeasurement>& items = window.List().Items();
  // Ids in load order: a, b, c.
  const int a = items[0].m_id, b = items[1].m_id, c = items[2].m_id;
  // b and c are 6 dB under a, an amplitude of 10^(-6/20) ≈ 0.501. Vector average: (1 + 0.501) / 2
  // ≈ 0.751, 20·log10 ≈ -2.49 dB; power average: (1 + 0.251) / 2 ≈ 0.626, 10·log10 ≈ -2.04 dB.
  const double half = std::pow(10.0, -6.0 / 20.0);  // b and c lie 6 dB under a
  struct Case {
    std::vector<int> m_ids;
    const char* m_name;
    const char* m_how;
    double m_underA;  // dB under a, where the loudspeaker is well above the noise
  };
  const Case cases[] = {
      {{a, b},
       "Average of 2 (vector)",
       "vector average, aligned by the first sweep's delay",
       20 * std::log10((1 + half) / 2)},
      {{a, c}, "Average of 2 (power)", "power average, not time-aligned", 10 * std::log10((1 + half * half) / 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.m_name);
    // Chosen as a user does: the rows selected, then the button.
    window.List().Select(k.m_ids);
    ASSERT_EQ(window.List().SelectedIds(), k.m_ids);
    QPushButton* button = nullptr;
    // The button is found by its label, mnemonic ampersand included, and clicked as a user would.
    for (QPushButton* p : window.findChildren<QPushButton*>())
      if (p->text() == "Av&erage selected") button = p;
    ASSERT_NE(button, nullptr);
    button->click();
    // The average is appended as the last row.
    const AnalysisMeasurement& average = window.List().Items().back();
    ASSERT_EQ(average.m_name, k.m_name);
    EXPECT_TRUE(average.m_averageNote.startsWith(k.m_how)) << average.m_averageNote.toStdString();
    // Checked ungated and at 10 ms, to show the average is rebuilt with the options like any
    // measurement.
    for (const double gate : {0.0, 10.0}) {
      window.SetGateMs(gate);
      Settle(window);
      const CResponse& first = window.List().Items()[0].m_response;
      const CResponse& mean = window.List().Items().back().m_response;
      size_t checked = 0;
      for (size_t i = 0; i < mean.m_frequency.size(); ++i) {
        const double f = mean.m_frequency[i];
        // Only 200 Hz to 10 kHz, where the loudspeaker is well above the noise.
        if (f < 200 || f > 10000) continue;
        // a's level there, between its two nearest points when the grids differ.
        const auto at = std::lower_bound(first.m_frequency.begin(), first.m_frequency.end(), f);
        // Frequencies outside a's grid, or below its first point, have no pair of neighbours and
        // are skipped.
        if (at == first.m_frequency.begin() || at == first.m_frequency.end()) continue;
        const size_t j = static_cast<size_t>(at - first.m_frequency.begin());
        // Linear interpolation: for f = 1050 between a's points 1000 and 1100, share is 0.5 and
        // level lies halfway between their levels.
        const double share = (f - first.m_frequency[j - 1]) / (first.m_frequency[j] - first.m_frequency[j - 1]);
        const double level = first.m_levelDb[j - 1] + share * (first.m_levelDb[j] - first.m_levelDb[j - 1]);
        ASSERT_NEAR(mean.m_levelDb[i] - level, k.m_underA, 0.1) << f << " Hz, gate " << gate;
        ++checked;
      }
      EXPECT_GT(checked, 0u) << "no frequency in common with a at gate " << gate;
    }
    // Back to ungated before the next case, so each average is made from the same starting
    // options.
    window.SetGateMs(0.0);
    Settle(window);
  }
  // Fewer than two: nothing is made, the status line says why.
  const size_t rows = window.List().Items().size();
  QString error;
  // With a single id nothing is made: the call returns 0, sets the reason, and the row count stays
  // as before.
  EXPECT_EQ(window.Average({a}, error), 0);
  EXPECT_EQ(error, "select two or more analysed measurements to average");
  EXPECT_EQ(window.List().Items().size(), rows);
}

// A jig's two-channel recording in the impedance view: the curve and the
// parameters the impedance command gives for the same recording, byte for
// byte in the exports; bad set-ups give their reason and no curve.
TEST_F(AnalysisWindowTest, ImpedanceViewShowsTheJigsCurveAndParameters) {
  // The simulated driver's parameters set the jig's curve; its fs of 42 shows up later in the
  // summary as "42 Hz".
  qputenv("PHONOMETRICA_SIM_DRIVER", "re=5.6,le_mh=0.6,fs=42,qms=3.2,qes=0.45");
  const int made = RunCli("impedance --r-ohm 10 --save-recording " + Quote(Path("jig.wav")));
  // Unset at once, so later CLI runs use the default simulated devices.
  qunsetenv("PHONOMETRICA_SIM_DRIVER");
  ASSERT_EQ(made, 0);
  // The CLI reads the saved recording with a 10 Ω resistor and writes the .zma, parameter JSON and
  // CSV the window's exports must match.
  ASSERT_EQ(RunCli("impedance --r-ohm 10 --recording " + Quote(Path("jig.wav")) + " --zma " + Quote(Path("cli.zma")) +
                   " --ts " + Quote(Path("cli.json")) + " --csv " + Quote(Path("cli.csv"))),
            0);
  AnalysisWindow window(nullptr);
  window.SetView(AnalysisWindow::EView::Impedance);
  ImpedancePage& page = window.Impedance();
  struct Case {
    const char* m_what;
    const char* m_file;
    double m_rOhm;
    int m_driverChannel;
    QString m_error;  // how the reason starts; empty: a curve
  };
  // An empty m_error means a curve is expected; otherwise the shown reason must start with it: no
  // resistor, swapped channels, or a mono file.
  const Case cases[] = {
      {"no resistor", "jig.wav", 0.0, 2, ImpedanceError::Text(EImpedanceError::ResistorNotPositive)},
      {"the jig", "jig.wav", 10.0, 2, QString()},
      {"channels swapped", "jig.wav", 10.0, 1, ImpedanceError::Text(EImpedanceError::Swapped)},
      {"a mono recording", "a.wav", 10.0, 2, QPath("a.wav") + ": the jig's recording must be two channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_what);
    // Resistor and channel are set before Load, so the analysis it starts uses them.
    page.SetResistorOhm(c.m_rOhm);
    page.SetDriverChannel(c.m_driverChannel);
    QSignalSpy done(&page, &ImpedancePage::Done);
    page.Load(QPath(c.m_file));
    ASSERT_TRUE(done.wait(60000));
    const ImpedancePage::Result& shown = page.Shown();
    const std::vector<PlotSeries>& drawn = window.Plot(AnalysisWindow::EView::Impedance).Series();
    QString error;
    // A failed case shows its reason in the summary, draws nothing, and refuses the .zma export
    // with a fixed message.
    if (!c.m_error.isEmpty()) {
      EXPECT_TRUE(shown.m_error.startsWith(c.m_error)) << shown.m_error.toStdString();
      EXPECT_TRUE(page.Summary().contains(shown.m_error));
      EXPECT_TRUE(drawn.empty());
      EXPECT_FALSE(window.Export(AnalysisWindow::EExport::Zma, QPath("window.zma"), error));
      EXPECT_EQ(error, "no impedance curve is shown");
      continue;
    }
    ASSERT_TRUE(shown.m_error.isEmpty()) << shown.m_error.toStdString();
    ASSERT_EQ(drawn.size(), 2u);  // |Z| and its phase
    // The first drawn |Z| point is the magnitude of the first complex value shown.
    EXPECT_NEAR(drawn[0].m_y.front(), std::abs(shown.m_impedance.m_value.front()), 1e-12);
    EXPECT_TRUE(drawn[1].m_rightAxis);
    EXPECT_TRUE(page.Summary().contains("42 Hz")) << page.Summary().toStdString();
    // Each export kind paired with the extension of the CLI file it must equal byte for byte.
    const std::pair<AnalysisWindow::EExport, const char*> files[] = {{AnalysisWindow::EExport::Zma, "zma"},
                                                                     {AnalysisWindow::EExport::DriverJson, "json"},
                                                                     {AnalysisWindow::EExport::ViewCsv, "csv"}};
    for (const auto& [kind, extension] : files) {
      const QString mine = QPath("window.") + extension;
      ASSERT_TRUE(window.Export(kind, mine, error)) << error.toStdString();
      EXPECT_EQ(ReadAll(mine), ReadAll(QPath("cli.") + extension)) << extension;
    }
  }
  // Saved with the measurements, the impedance comes back in the project with
  // its resistor and channel: the same curve and parameters.
  page.SetResistorOhm(10.0);
  // Loaded once more with the working set-up, so the project saves a valid curve.
  page.SetDriverChannel(2);
  QSignalSpy loaded(&page, &ImpedancePage::Done);
  page.Load(QPath("jig.wav"));
  ASSERT_TRUE(loaded.wait(60000));
  QString error;
  ASSERT_TRUE(window.SaveProject(QPath("jig.phproj"), error)) << error.toStdString();
  MeasurementProject project;
  std::string why;
  ASSERT_TRUE(project.Load(Path("jig.phproj"), why)) << why;
  // The project stores the parameters as exactly the CLI's JSON text.
  EXPECT_EQ(project.m_impedance.m_parameters, ReadAll(QPath("cli.json")).toStdString());
  AnalysisWindow reopened(nullptr);
  // Wrong resistor and channel on purpose: the reopened curve must use the values saved in the
  // project, not these.
  reopened.Impedance().SetResistorOhm(1.0);
  reopened.Impedance().SetDriverChannel(1);
  QSignalSpy again(&reopened.Impedance(), &ImpedancePage::Done);
  ASSERT_TRUE(reopened.OpenProject(QPath("jig.phproj"), error)) << error.toStdString();
  ASSERT_TRUE(again.wait(60000));
  // The shown name is the recording's file name without its extension.
  EXPECT_EQ(reopened.Impedance().Shown().m_name, "jig");
  ASSERT_TRUE(reopened.Export(AnalysisWindow::EExport::Zma, QPath("reopened.zma"), error)) << error.toStdString();
  EXPECT_EQ(ReadAll(QPath("reopened.zma")), ReadAll(QPath("cli.zma")));
  EXPECT_EQ(reopened.Impedance().Summary(), page.Summary());
}

TEST_F(AnalysisWindowTest, ACutMeasurementIsListedInRedWithItsReasonAndNotDrawn) {
  AnalysisWindow window(nullptr);
  Load(window, {"a.wav"});
  const QString reason =
      "The sound stopped at 8.0 s (\u2248 317 Hz) and did not come back: the measurement was cut there";
  // A cut measurement is added as a row that failed, carrying its reason.
  window.AddCut("Measurement 2", reason);
  const std::vector<AnalysisMeasurement>& items = window.List().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].m_state, AnalysisMeasurement::EState::Failed);
  // Column 2 holds the name; the reason is its tool tip and the text is red.
  const QTableWidgetItem* name = window.List().item(1, 2);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Measurement 2");
  EXPECT_EQ(name->toolTip(), reason);
  EXPECT_EQ(name->foreground().color(), QColor(200, 0, 0));
  // Only the whole measurement is drawn: its level and phase.
  EXPECT_EQ(window.Plot(AnalysisWindow::EView::Response).Series().size(), 2u);
}

TEST_F(AnalysisWindowTest, ListOverlaysRenamesHidesAndRemoves) {
  AnalysisWindow window(nullptr);
  // A file that is not a recording, to show a failed row beside good ones.
  QFile bad(QPath("bad.wav"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a recording");
  bad.close();
  // The failed file does not stop the batch: one AnalysisDone still comes after all three.
  Load(window, {"a.wav", "b.wav", "bad.wav"});
  std::vector<AnalysisMeasurement>& items = window.List().Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].m_state, AnalysisMeasurement::EState::Failed);
  EXPECT_FALSE(items[2].m_error.isEmpty());
  const AnalysisPlot& plot = window.Plot(AnalysisWindow::EView::Response);
  // Two series per analysed measurement, level then phase; the failed row draws none, so series 0
  // and 2 are the levels of a and b.
  ASSERT_EQ(plot.Series().size(), 4u);
  EXPECT_NE(plot.Series()[0].m_colour, plot.Series()[2].m_colour);
  // 6 dB apart across the band.
  double a = 0, b = 0;
  ASSERT_TRUE(plot.Series()[0].ValueAt(1000.0, a));
  ASSERT_TRUE(plot.Series()[2].ValueAt(1000.0, b));
  // b was made 6 dB lower, so the levels differ by 6 dB within 0.2 at 1 kHz.
  EXPECT_NEAR(a - b, 6.0, 0.2);
  const QStringList readout = plot.Readout(1000.0);
  EXPECT_TRUE(readout.join('\n').contains("a:"));
  EXPECT_TRUE(readout.join('\n').contains("b:"));

  // Editing the name cell renames the curve at once.
  window.List().item(0, 2)->setText("left");
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  window.List().item(0, 2)->setText("  ");  // a blank name is refused
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  // Unchecking column 0 of row 1 hides b, leaving only a's two series.
  window.List().item(1, 0)->setCheckState(Qt::Unchecked);
  ASSERT_EQ(plot.Series().size(), 2u);
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  // With a removed and b hidden nothing is drawn; the rows left are b and the failed file.
  window.List().Remove(items[0].m_id);
  EXPECT_TRUE(plot.Series().empty());
  EXPECT_EQ(window.List().rowCount(), 2);
}

TEST_F(AnalysisWindowTest, DraggingTheGateRecomputesTheResponse) {
  AnalysisWindow window(nullptr);
  // The window is shown and exposed so the plot has a real size for mapping times to pixels.
  window.resize(1100, 650);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Load(window, {"a.wav"});
  window.SetGateMs(20.0);
  window.SetView(AnalysisWindow::EView::Impulse);
  AnalysisPlot& impulse = window.Plot(AnalysisWindow::EView::Impulse);
  QApplication::processEvents();
  // A copy, taken at the 20 ms gate, to compare after the drag.
  const std::vector<double> before = window.Plot(AnalysisWindow::EView::Response).Series()[0].m_y;
  const QRectF area = impulse.PlotArea(impulse.rect());
  const int y = static_cast<int>(area.center().y());
  // Screen x of the 20 ms gate and of 4 ms, both at the plot area's vertical centre.
  const QPoint from(static_cast<int>(std::lround(impulse.ToScreenX(20.0, area))), y);
  const QPoint to(static_cast<int>(std::lround(impulse.ToScreenX(4.0, area))), y);
  QTest::mousePress(&impulse, Qt::LeftButton, {}, from);
  // The move is sent directly with the left button held, as a drag between press and release.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), impulse.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&impulse, &move);
  QTest::mouseRelease(&impulse, Qt::LeftButton, {}, to);
  const double gate = window.Options().m_gateMs;
  // The gate follows the drag to 4 ms within half a millisecond.
  EXPECT_NEAR(gate, 4.0, 0.5);
  const std::vector<double>& after = window.Plot(AnalysisWindow::EView::Response).Series()[0].m_y;
  ASSERT_EQ(after.size(), before.size());
  double largest = 0;
  for (size_t i = 0; i < after.size(); ++i)
    largest = std::max(largest, std::abs(after[i] - before[i]));
  // Some level must move by more than 0.5 dB, showing the response was recomputed with the shorter
  // gate.
  EXPECT_GT(largest, 0.5);
}

TEST_F(AnalysisWindowTest, ExportsAreSafeAndReadable) {
  AnalysisWindow window(nullptr);
  window.resize(900, 500);
  Load(window, {"a.wav"});
  QString error;
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Frd, QPath("r.frd"), error));
  EXPECT_TRUE(ReadAll(QPath("r.frd")).startsWith("* "));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::ImpulseWav, QPath("ir.wav"), error));
  const QByteArray wav = ReadAll(QPath("ir.wav"));
  // More than the 44 bytes of a canonical WAV header, so some samples were written.
  ASSERT_GT(wav.size(), 44);
  EXPECT_TRUE(wav.startsWith("RIFF"));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Svg, QPath("v.svg"), error));
  EXPECT_TRUE(ReadAll(QPath("v.svg")).contains("<svg"));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Png, QPath("v.png"), error));
  EXPECT_TRUE(ReadAll(QPath("v.png")).startsWith("\x89PNG"));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Distortion, QPath("d.csv"), error));
  EXPECT_TRUE(ReadAll(QPath("d.csv")).startsWith("frequency_hz,fundamental_db"));

  // A directory is refused; a link is written through to its target.
  ASSERT_TRUE(QDir(s_dir->path()).mkpath("folder.csv"));
  EXPECT_FALSE(window.Export(AnalysisWindow::EExport::Csv, QPath("folder.csv"), error));
  EXPECT_TRUE(error.contains("not a regular file"));
  // A path whose folder does not exist is refused too.
  EXPECT_FALSE(window.Export(AnalysisWindow::EExport::Csv, QPath("missing/x.csv"), error));
  // Removed first so the target holds only "old" before the export.
  QFile::remove(QPath("target.csv"));
  QFile target(QPath("target.csv"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write("old");
  target.close();
  ASSERT_TRUE(QFile::link(QPath("target.csv"), QPath("link.csv")));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Csv, QPath("link.csv"), error));
  // The link remains a link while its target now holds the CSV.
  EXPECT_TRUE(QFileInfo(QPath("link.csv")).isSymLink());
  EXPECT_TRUE(ReadAll(QPath("target.csv")).startsWith("frequency_hz"));
}

TEST_F(AnalysisWindowTest, RemembersItsGeometry) {
  // Preferences are kept under the temporary folder, away from the user's real configuration.
  qputenv("XDG_CONFIG_HOME", s_dir->filePath("config").toUtf8());
  CPreferences prefs;
  ASSERT_TRUE(prefs.Open());
  {
    AnalysisWindow window(&prefs);
    window.setGeometry(40, 60, 777, 555);
    // Closing and destroying the first window must store its geometry, since the second reads it
    // back from the same preferences.
    window.close();
  }
  AnalysisWindow again(&prefs);
  // Only the size is checked, not the position set with it.
  EXPECT_EQ(again.size(), QSize(777, 555));
}

// Wheel zoom, drag pan, double-click reset, and Ctrl+C copying the view.
TEST_F(AnalysisWindowTest, PlotZoomsPansResetsAndCopies) {
  AnalysisWindow window(nullptr);
  window.resize(1000, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Load(window, {"a.wav"});
  AnalysisPlot& plot = window.Plot(AnalysisWindow::EView::Response);
  QApplication::processEvents();
  const AnalysisPlot::AxisRange home = plot.ViewX();
  const QPointF centre = plot.PlotArea(plot.rect()).center();
  // An angle delta of 240 is two standard wheel steps of 120, enough to zoom in at the centre.
  QWheelEvent wheel(centre, plot.mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&plot, &wheel);
  const AnalysisPlot::AxisRange zoomed = plot.ViewX();
  // Zooming in raises the low end and lowers the high end of the view.
  EXPECT_GT(zoomed.m_low, home.m_low);
  EXPECT_LT(zoomed.m_high, home.m_high);
  QTest::mousePress(&plot, Qt::LeftButton, {}, centre.toPoint());
  // A 100-pixel drag to the right with the left button held pans the view.
  QMouseEvent move(QEvent::MouseMove, centre + QPointF(100, 0), plot.mapToGlobal(centre + QPointF(100, 0)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&plot, &move);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, (centre + QPointF(100, 0)).toPoint());
  EXPECT_LT(plot.ViewX().m_low, zoomed.m_low);  // dragged right: lower frequencies come in
  // Double-click returns to the exact home range.
  QTest::mouseDClick(&plot, Qt::LeftButton, {}, centre.toPoint());
  EXPECT_DOUBLE_EQ(plot.ViewX().m_low, home.m_low);
  EXPECT_DOUBLE_EQ(plot.ViewX().m_high, home.m_high);

  // Cleared first, so a non-null image can only come from the copy.
  QApplication::clipboard()->clear();
  plot.setFocus();
  QTest::keyClick(&plot, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  // The copied image has the plot widget's size.
  EXPECT_EQ(copied.size(), plot.size());
}

// Each derived view's CSV is the file the CLI writes for the same options.
TEST_F(AnalysisWindowTest, DerivedViewsExportTheCliFiles) {
  AnalysisWindow window(nullptr);
  window.resize(1000, 600);
  Load(window, {"a.wav"});
  struct CCase {
    AnalysisWindow::EView view;
    double gate;
    double bandFrom, bandTo;
    const char* option;
  };
  using V = AnalysisWindow::EView;
  // Each derived view ungated and gated; one minimum-phase case also limits its band to 200 Hz–12
  // kHz.
  const CCase cases[] = {
      {V::GroupDelay, 0, 0, 0, "--group-delay"},
      {V::GroupDelay, 5, 0, 0, "--group-delay"},
      {V::MinimumPhase, 0, 0, 0, "--minimum-phase"},
      {V::MinimumPhase, 8, 200, 12000, "--minimum-phase"},
      {V::Decay, 0, 0, 0, "--csd"},
      {V::Decay, 6, 0, 0, "--csd"},
      {V::Spectrogram, 0, 0, 0, "--spectrogram"},
      {V::Spectrogram, 10, 0, 0, "--spectrogram"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << " gate " << c.gate << " band " << c.bandFrom);
    window.SetView(c.view);
    window.SetGateMs(c.gate);
    // A band of 0 to 0 passes no --minimum-phase-band to the CLI.
    window.SetMinimumPhaseBand(c.bandFrom, c.bandTo);
    Settle(window);
    QString error;
    ASSERT_TRUE(window.Export(AnalysisWindow::EExport::ViewCsv, QPath("view.csv"), error)) << error.toStdString();
    std::string args = "response " + Quote(Path("a.wav")) + " " + c.option + " " + Quote(Path("cli-view.csv"));
    if (c.gate > 0) args += " --gate " + std::to_string(c.gate);
    if (c.bandFrom > 0) args += " --minimum-phase-band " + std::to_string(c.bandFrom) + ":" + std::to_string(c.bandTo);
    ASSERT_EQ(RunCli(args), 0);
    const QByteArray cli = ReadAll(QPath("cli-view.csv"));
    // Over 1000 bytes, so two empty or near-empty files cannot pass as equal.
    ASSERT_GT(cli.size(), 1000);
    EXPECT_EQ(ReadAll(QPath("view.csv")), cli);
    // The view drew something: curves, or the spectrogram's colours.
    const AnalysisPlot& plot = window.Plot(c.view);
    // The spectrogram draws a colour map rather than curves, so either counts.
    EXPECT_TRUE(!plot.Series().empty() || !plot.Map().Empty());
    EXPECT_FALSE(plot.Readout(1000.0).isEmpty());
  }
  // A view with no CSV of its own says so.
  window.SetView(V::Impulse);
  QString error;
  EXPECT_FALSE(window.Export(AnalysisWindow::EExport::ViewCsv, QPath("none.csv"), error));
  EXPECT_FALSE(error.isEmpty());
}

// The read-out names phase and units; a gated response marks where it stops being valid.
TEST_F(AnalysisWindowTest, ReadoutAndGateValidity) {
  AnalysisWindow window(nullptr);
  Load(window, {"a.wav"});
  const AnalysisPlot& plot = window.Plot(AnalysisWindow::EView::Response);
  const QString readout = plot.Readout(1000.0).join('\n');
  EXPECT_TRUE(readout.contains("Frequency: 1000.0 Hz")) << readout.toStdString();
  EXPECT_TRUE(readout.contains(QRegularExpression("a: -?[0-9.]+ dB"))) << readout.toStdString();
  EXPECT_TRUE(readout.contains(QRegularExpression(QString::fromUtf8("a phase: -?[0-9.]+\u00b0"))))
      << readout.toStdString();
  // Ungated, the response is valid from 0 Hz.
  EXPECT_EQ(plot.ValidFrom(), 0.0);
  window.SetGateMs(5.0);
  Settle(window);
  // About 1/gate: 200 Hz for 5 ms.
  EXPECT_GT(plot.ValidFrom(), 100.0);
  EXPECT_LT(plot.ValidFrom(), 400.0);
  window.SetGateMs(0.0);
  Settle(window);
  EXPECT_EQ(plot.ValidFrom(), 0.0);
}

// A recording uses the calibration its tags name when the folder holds it,
// none otherwise, and the user can choose another per recording.
TEST_F(AnalysisWindowTest, EachRecordingUsesItsOwnCalibration) {
  QDir(s_dir->path()).mkpath("mics");
  // Frequency and dB pairs: Tilt runs from -3 dB at 20 Hz through 0 at 1 kHz to +3 dB at 20 kHz;
  // Other is a flat 5 dB.
  WriteFile(QPath("mics/Tilt.txt"), "20 -3\n1000 0\n20000 3\n");
  WriteFile(QPath("mics/Other.txt"), "20 5\n1000 5\n20000 5\n");
  // A measurement made with "Tilt" (its recording tagged so), saved in a
  // project; its recording taken out as a file of its own.
  QString error;
  {
    CRecordingFile::CLoaded loaded;
    CWave wave;
    loaded = CRecordingFile::Load(Path("a.wav").c_str(), wave);
    ASSERT_EQ(loaded.result, CRecordingFile::ELoad::Accepted);
    std::vector<int16_t> samples(loaded.samples.samples.get(), loaded.samples.samples.get() + loaded.samples.count);
    AnalysisWindow window(nullptr);
    // Folder and calibration are set before the samples are added, so the measurement is made and
    // saved with Tilt.
    window.SetCalibrationFolder(QPath("mics"));
    window.SetCalibration(QPath("mics/Tilt.txt"), "Tilt");
    QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
    window.AddSamples("made", samples, loaded.fMin, loaded.fMax);
    ASSERT_TRUE(done.wait(60000));
    ASSERT_TRUE(window.SaveProject(QPath("tagged.phproj"), error)) << error.toStdString();
  }
  MeasurementProject project;
  std::string why;
  ASSERT_TRUE(project.Load(Path("tagged.phproj"), why)) << why;
  // The recording stored in the project is written out as a file of its own, keeping its Tilt tag.
  WriteFile(QPath("tagged.wav"), QByteArray::fromStdString(project.m_measurements[0].m_recording));

  AnalysisWindow window(nullptr);
  window.SetCalibrationFolder(QPath("mics"));
  Load(window, {"a.wav", "tagged.wav"});
  const auto level = [&](int index) {
    double v = 0.0;
    // Series 2·index is the level of measurement index, read at 14 kHz, where the two calibrations
    // differ most from flat.
    EXPECT_TRUE(window.Plot(AnalysisWindow::EView::Response).Series()[2 * index].ValueAt(20000.0 * 0.7, v));
    return v;
  };
  std::vector<AnalysisMeasurement>& items = window.List().Items();
  EXPECT_EQ(items[0].m_calibration.m_points, nullptr);  // untagged: none
  ASSERT_NE(items[1].m_calibration.m_points, nullptr);
  EXPECT_EQ(items[1].m_calibration.Describe(), "Tilt (recorded)");
  // Near 14 kHz the tilt takes about 2.8 dB off.
  EXPECT_NEAR(level(0) - level(1), 2.8, 0.3);
  struct CCase {
    RecordingCalibration::ESource source;
    const char* microphone;
    double difference;  // level of a minus level of the tagged recording
  };
  using S = RecordingCalibration::ESource;
  // None removes the difference, Other's flat 5 dB gives 5, and Recorded returns to Tilt's 2.8.
  for (const CCase c : {CCase{S::None, "", 0.0}, CCase{S::Chosen, "Other", 5.0}, CCase{S::Recorded, "", 2.8}}) {
    SCOPED_TRACE(c.microphone);
    EXPECT_TRUE(window.ChooseCalibration(items[1].m_id, c.source, c.microphone));
    Settle(window);
    EXPECT_NEAR(level(0) - level(1), c.difference, 0.3);
  }
  // Without the folder's file, the tagged recording is shown uncorrected and the list says why.
  AnalysisWindow elsewhere(nullptr);
  // A folder without Tilt.txt: the tag is kept but no correction is applied, and the description
  // says why.
  elsewhere.SetCalibrationFolder(QPath("no-such-folder"));
  Load(elsewhere, {"tagged.wav"});
  const RecordingCalibration& missing = elsewhere.List().Items()[0].m_calibration;
  EXPECT_EQ(missing.m_points, nullptr);
  EXPECT_EQ(missing.Describe(), "none: Tilt not found");
}

// A project reopens with the same names, colours, calibrations and options,
// and every export the same bytes; the command line reads its measurements by name.
TEST_F(AnalysisWindowTest, ProjectReopensIdentical) {
  QDir(s_dir->path()).mkpath("mics2");
  WriteFile(QPath("mics2/Lift.txt"), "20 2\n1000 1\n20000 -2\n");
  using V = AnalysisWindow::EView;
  using E = AnalysisWindow::EExport;
  // Eight view and export pairs, each written before saving and again after reopening.
  const std::pair<V, E> exports[] = {
      {V::Response, E::Csv},       {V::Response, E::Frd},  {V::Response, E::Distortion}, {V::Response, E::ImpulseWav},
      {V::GroupDelay, E::ViewCsv}, {V::Decay, E::ViewCsv}, {V::Spectrogram, E::ViewCsv}, {V::Response, E::Svg}};
  // Sets each view, waits until it is built, and exports into files named by prefix and index.
  const auto exportAll = [&](AnalysisWindow& w, const char* prefix) {
    std::vector<QByteArray> files;
    for (const auto& [view, kind] : exports) {
      w.SetView(view);
      Settle(w);
      QString error;
      const QString path = QPath(prefix) + QString::number(files.size());
      EXPECT_TRUE(w.Export(kind, path, error)) << error.toStdString();
      files.push_back(ReadAll(path));
    }
    return files;
  };
  QString error;
  std::vector<QByteArray> before;
  {
    AnalysisWindow window(nullptr);
    window.resize(900, 500);
    window.SetCalibrationFolder(QPath("mics2"));
    Load(window, {"a.wav", "b.wav"});
    std::vector<AnalysisMeasurement>& items = window.List().Items();
    // A backslash and a space in the name test that it survives the project file and the CLI's
    // quoting.
    window.List().item(0, 2)->setText("Woofer \\ near");
    window.List().SetColour(items[1].m_id, QColor("#123456"));
    window.List().SetVisible(items[1].m_id, false);
    // Lift is chosen for a, and the gate, smoothing and minimum-phase band differ from their
    // defaults.
    ASSERT_TRUE(window.ChooseCalibration(items[0].m_id, RecordingCalibration::ESource::Chosen, "Lift"));
    window.SetGateMs(12.5);
    window.SetSmoothing(6);
    window.SetMinimumPhaseBand(100, 10000);
    Settle(window);
    before = exportAll(window, "before");
    ASSERT_TRUE(window.SaveProject(QPath("set.phproj"), error)) << error.toStdString();
  }
  // Reopened where the calibration folder no longer holds the file.
  QFile::remove(QPath("mics2/Lift.txt"));
  AnalysisWindow window(nullptr);
  window.resize(900, 500);
  window.SetCalibrationFolder(QPath("mics2"));
  QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
  ASSERT_TRUE(window.OpenProject(QPath("set.phproj"), error)) << error.toStdString();
  ASSERT_TRUE(done.wait(60000));
  Settle(window);
  std::vector<AnalysisMeasurement>& items = window.List().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].m_name, "Woofer \\ near");
  EXPECT_EQ(items[1].m_colour, QColor("#123456"));
  EXPECT_FALSE(items[1].m_visible);
  // The reopened calibration still reads "Lift" even though the folder no longer holds it.
  EXPECT_EQ(items[0].m_calibration.Describe(), "Lift");
  EXPECT_EQ(window.Options().m_gateMs, 12.5);
  EXPECT_EQ(window.Options().m_smoothing, 6);
  const std::vector<QByteArray> after = exportAll(window, "after");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(after[i].size(), 100);
    // Each export must match before and after reopening, byte for byte.
    EXPECT_EQ(after[i], before[i]);
  }
  // The command line reads the same measurement, with its calibration, by name.
  ASSERT_EQ(RunCli("response " + Quote(Path("set.phproj")) +
                   " --measurement 'Woofer \\ near' --gate 12.5 --smooth 1/6 "
                   "--csv " +
                   Quote(Path("cli-project.csv"))),
            0);
  // before[0] is the response CSV, which the CLI must reproduce from the project.
  EXPECT_EQ(ReadAll(QPath("cli-project.csv")), before[0]);
  // An unknown measurement name makes the CLI fail.
  EXPECT_NE(RunCli("response " + Quote(Path("set.phproj")) + " --measurement nobody"), 0);

  // A damaged project is refused with the reason; the list stays as it was.
  QByteArray damaged = ReadAll(QPath("set.phproj"));
  // Cut to half its size so the file ends early.
  damaged.truncate(damaged.size() / 2);
  WriteFile(QPath("damaged.phproj"), damaged);
  EXPECT_FALSE(window.OpenProject(QPath("damaged.phproj"), error));
  EXPECT_TRUE(error.contains("damaged.phproj")) << error.toStdString();
  EXPECT_TRUE(error.contains("cut short")) << error.toStdString();
  // The refused project leaves the two rows already open.
  EXPECT_EQ(window.List().Items().size(), 2u);
}

// The legend goes to the corner the curves cross least, never over them.
TEST_F(AnalysisWindowTest, LegendLeavesTheCurvesFree) {
  // A lone plot, never shown, measured through its own geometry helpers.
  AnalysisPlot plot;
  plot.resize(700, 400);
  plot.SetLogX(true);
  plot.SetLabels("Frequency (Hz)", "Level (dB)", QString());
  struct CCase {
    const char* what;
    double (*level)(double f);  // dB at f Hz, over 20 Hz to 20 kHz
  };
  // Curves that fill the top, the bottom, or a rising or falling diagonal, each leaving a
  // different corner free.
  const CCase cases[] = {
      {"high across the band", [](double f) { return f > 19000 ? -60.0 : 0.0; }},
      {"low across the band", [](double f) { return f < 21 ? 0.0 : -60.0; }},
      {"rising", [](double f) { return 20 * std::log10(f); }},
      {"falling", [](double f) { return -20 * std::log10(f); }},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlotSeries s{"curve", Qt::blue, {}, {}};
    // Points from 20 Hz to 20 kHz, each 2% above the last.
    for (double f = 20; f <= 20000; f *= 1.02) {
      s.m_x.push_back(f);
      s.m_y.push_back(c.level(f));
    }
    // Two identical curves, so the legend has two entries to place.
    plot.SetSeries({s, PlotSeries{"second", Qt::red, s.m_x, s.m_y}});
    const QRectF bounds(QPointF(0, 0), QSizeF(plot.size()));
    const QRectF legend = plot.LegendArea(bounds);
    ASSERT_FALSE(legend.isEmpty());
    // No drawn point of the curves lies under it.
    const QRectF area = plot.PlotArea(bounds);
    int under = 0;
    for (size_t i = 0; i < s.m_x.size(); ++i)
      under += legend.contains(QPointF(plot.ToScreenX(s.m_x[i], area), plot.ToScreenY(s.m_y[i], false, area)));
    EXPECT_EQ(under, 0);
  }
}

}  // namespace
