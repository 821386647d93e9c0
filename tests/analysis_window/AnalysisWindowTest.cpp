// The Analysis window off-screen, on recordings the simulated devices make:
// the curves drawn are the CLI's `response --csv` numbers, the list, the gate
// drag, the exports and the remembered geometry.
#include "app/analysis/AnalysisPlot.h"
#include "app/analysis/AnalysisWindow.h"
#include "app/analysis/MeasurementList.h"
#include "common/CPreferences.h"
#include "tests/app/QtTestMain.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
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

// Single quotes make the shell pass a path that contains spaces as one word.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

int RunCli(const std::string& arguments) {
  // The simulator variable is set for this one command only, and all output is discarded; the
  // result is std::system's status, which the tests compare with 0 for success.
  const std::string command =
      std::string("PHONOMETRICA_SIMULATOR=1 ") + Quote(PHONO_CLI_PATH) + " " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // An unreadable or missing file gives an empty array, which compares unequal to any non-empty
  // expected text.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CCsv {
  // Parallel columns: index i of f, level and phase belong to the same row.
  std::vector<double> f, level, phase;
};

CCsv ParseCsv(const QByteArray& text) {
  CCsv csv;
  std::istringstream in(text.toStdString());
  std::string line;
  // The first line is skipped unread, so a CSV with no header would lose its first data row.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    double f = 0, l = 0, p = 0;
    // Lines whose first three comma-separated fields are not all numbers are dropped without
    // notice, so callers compare row counts to catch a short parse.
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
  static void SetUpTestSuite() {
    // Runs once for the whole suite: the directory and both recordings are shared, and each test
    // writes its own outputs there under fixed names. b.wav is measured at -6 dB so that it lies 6
    // dB below a.wav.
    s_dir = new QTemporaryDir;
    // Two measurements of the simulated loudspeaker, 6 dB apart.
    ASSERT_EQ(RunCli("measure --fast --wav " + Quote(Path("a.wav"))), 0);
    ASSERT_EQ(RunCli("measure --fast --gain-db -6 --wav " + Quote(Path("b.wav"))), 0);
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir removes the directory with every file the tests wrote.
    delete s_dir;
    s_dir = nullptr;
  }
  static std::string Path(const char* name) { return s_dir->filePath(name).toStdString(); }
  static QString QPath(const char* name) { return s_dir->filePath(name); }

  // Adds the files and waits until the worker has analysed them all.
  void Load(AnalysisWindow& window, std::initializer_list<const char*> names) {
    // The spy exists before any file is added, so an AnalysisDone emitted early is still counted.
    // After the single signal, Busy must be false: one AnalysisDone must leave nothing pending.
    QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
    for (const char* name : names)
      window.AddRecording(QPath(name));
    ASSERT_TRUE(done.wait(60000));
    ASSERT_FALSE(window.Busy());
  }

  static QTemporaryDir* s_dir;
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
    // Created before the setters, so a rebuild that finishes at once is not missed.
    QSignalSpy done(&window, &AnalysisWindow::AnalysisDone);
    window.SetGateMs(c.gate);
    window.SetSmoothing(c.smooth);
    if (window.Busy()) {
      // A count above 0 means the rebuild already ended; otherwise this waits up to 60 s for it.
      ASSERT_TRUE(done.count() > 0 || done.wait(60000));
    }
    std::string args = "response " + Quote(Path("a.wav")) + " --csv " + Quote(Path("cli.csv"));
    // std::to_string writes six decimals, so a gate of 2.5 reaches the command line as 2.500000.
    if (c.gate > 0) args += " --gate " + std::to_string(c.gate);
    if (c.smooth > 0) args += " --smooth 1/" + std::to_string(c.smooth);
    ASSERT_EQ(RunCli(args), 0);
    const QByteArray cliText = ReadAll(QPath("cli.csv"));
    const CCsv cli = ParseCsv(cliText);
    const std::vector<PlotSeries>& drawn = window.Plot(AnalysisWindow::EView::Response).Series();
    // Series 0 is the level and series 1 the phase, on the same frequencies; every row is
    // compared, phase with a looser tolerance than level and frequency.
    ASSERT_EQ(drawn.size(), 2u);  // level and phase
    ASSERT_EQ(drawn[0].m_x.size(), cli.f.size());
    ASSERT_GT(cli.f.size(), 100u);
    for (size_t i = 0; i < cli.f.size(); ++i) {
      ASSERT_NEAR(drawn[0].m_x[i], cli.f[i], 5e-7);
      ASSERT_NEAR(drawn[0].m_y[i], cli.level[i], 5e-7);
      ASSERT_NEAR(drawn[1].m_y[i], cli.phase[i], 5e-5);
    }
    QString error;
    ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Csv, QPath("window.csv"), error)) << error.toStdString();
    // The window's CSV export must match the command line's file byte for byte, header included.
    EXPECT_EQ(ReadAll(QPath("window.csv")), cliText);
  }
}

TEST_F(AnalysisWindowTest, ACutMeasurementIsListedInRedWithItsReasonAndNotDrawn) {
  AnalysisWindow window(nullptr);
  Load(window, {"a.wav"});
  const QString reason =
      "The sound stopped at 8.0 s (\u2248 317 Hz) and did not come back: the measurement was cut there";
  // AddCut lists a measurement by name and reason alone; it must appear as a second row in the
  // Failed state, with the reason as the tooltip of the name cell, column 2, in red.
  window.AddCut("Measurement 2", reason);
  const std::vector<AnalysisMeasurement>& items = window.List().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].m_state, AnalysisMeasurement::EState::Failed);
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
  QFile bad(QPath("bad.wav"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Text that is not a recording, loaded with the two good files: it must be listed as Failed with
  // an error and draw nothing.
  bad.write("not a recording");
  bad.close();
  Load(window, {"a.wav", "b.wav", "bad.wav"});
  std::vector<AnalysisMeasurement>& items = window.List().Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].m_state, AnalysisMeasurement::EState::Failed);
  EXPECT_FALSE(items[2].m_error.isEmpty());
  const AnalysisPlot& plot = window.Plot(AnalysisWindow::EView::Response);
  // Four series: level and phase of a, then level and phase of b, so indices 0 and 2 are the two
  // levels.
  ASSERT_EQ(plot.Series().size(), 4u);
  EXPECT_NE(plot.Series()[0].m_colour, plot.Series()[2].m_colour);
  // 6 dB apart across the band.
  double a = 0, b = 0;
  ASSERT_TRUE(plot.Series()[0].ValueAt(1000.0, a));
  ASSERT_TRUE(plot.Series()[2].ValueAt(1000.0, b));
  // The 6 dB gain difference at measurement time should show as a 6 dB gap at 1 kHz, within 0.2
  // dB.
  EXPECT_NEAR(a - b, 6.0, 0.2);
  const QStringList readout = plot.Readout(1000.0);
  EXPECT_TRUE(readout.join('\n').contains("a:"));
  EXPECT_TRUE(readout.join('\n').contains("b:"));

  // Editing the name cell renames the drawn series; a name of only spaces leaves the old name in
  // place.
  window.List().item(0, 2)->setText("left");
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  window.List().item(0, 2)->setText("  ");  // a blank name is refused
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  // Unchecking column 0 of row 1 hides b, leaving only a's two series, still named left.
  window.List().item(1, 0)->setCheckState(Qt::Unchecked);
  ASSERT_EQ(plot.Series().size(), 2u);
  EXPECT_EQ(plot.Series()[0].m_name, "left");
  // Removing a by id leaves no curve, since b is hidden and the bad file never drew; b and the bad
  // file remain as two rows.
  window.List().Remove(items[0].m_id);
  EXPECT_TRUE(plot.Series().empty());
  EXPECT_EQ(window.List().rowCount(), 2);
}

TEST_F(AnalysisWindowTest, DraggingTheGateRecomputesTheResponse) {
  AnalysisWindow window(nullptr);
  window.resize(1100, 650);
  // Shown and exposed so the plot has real geometry for PlotArea and ToScreenX.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Load(window, {"a.wav"});
  window.SetGateMs(20.0);
  window.SetView(AnalysisWindow::EView::Impulse);
  AnalysisPlot& impulse = window.Plot(AnalysisWindow::EView::Impulse);
  QApplication::processEvents();
  // Copied by value, since the reference taken later follows the live series after the rebuild.
  const std::vector<double> before = window.Plot(AnalysisWindow::EView::Response).Series()[0].m_y;
  const QRectF area = impulse.PlotArea(impulse.rect());
  const int y = static_cast<int>(area.center().y());
  // The press lands on the gate's current 20 ms position and the release at 4 ms, both at the plot
  // area's vertical middle.
  const QPoint from(static_cast<int>(std::lround(impulse.ToScreenX(20.0, area))), y);
  const QPoint to(static_cast<int>(std::lround(impulse.ToScreenX(4.0, area))), y);
  QTest::mousePress(&impulse, Qt::LeftButton, {}, from);
  // Built by hand with the left button held, so the plot sees a drag and not a bare move.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), impulse.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&impulse, &move);
  QTest::mouseRelease(&impulse, Qt::LeftButton, {}, to);
  const double gate = window.Options().m_gateMs;
  // Half a millisecond allows for rounding the screen positions to whole pixels.
  EXPECT_NEAR(gate, 4.0, 0.5);
  const std::vector<double>& after = window.Plot(AnalysisWindow::EView::Response).Series()[0].m_y;
  ASSERT_EQ(after.size(), before.size());
  double largest = 0;
  for (size_t i = 0; i < after.size(); ++i)
    largest = std::max(largest, std::abs(after[i] - before[i]));
  // With the reflection-free window cut from 20 ms to 4 ms, some point of the level curve must
  // move by more than 0.5 dB.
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
  // More than 44 bytes, the length of a plain PCM WAV header, so some sample data must follow it.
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
  // A directory that carries a CSV name must be refused, with an error text saying why.
  EXPECT_FALSE(window.Export(AnalysisWindow::EExport::Csv, QPath("folder.csv"), error));
  EXPECT_TRUE(error.contains("not a regular file"));
  // A file inside a directory that does not exist cannot be written, so the export must fail.
  EXPECT_FALSE(window.Export(AnalysisWindow::EExport::Csv, QPath("missing/x.csv"), error));
  // Any target left from an earlier run is removed first, so the file holds only "old" before the
  // export.
  QFile::remove(QPath("target.csv"));
  QFile target(QPath("target.csv"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write("old");
  target.close();
  ASSERT_TRUE(QFile::link(QPath("target.csv"), QPath("link.csv")));
  ASSERT_TRUE(window.Export(AnalysisWindow::EExport::Csv, QPath("link.csv"), error));
  // After the export, link.csv is still a link and the CSV was written through it into target.csv.
  EXPECT_TRUE(QFileInfo(QPath("link.csv")).isSymLink());
  EXPECT_TRUE(ReadAll(QPath("target.csv")).startsWith("frequency_hz"));
}

TEST_F(AnalysisWindowTest, RemembersItsGeometry) {
  // Set before prefs.Open(), pointing the configuration location into the temporary directory.
  qputenv("XDG_CONFIG_HOME", s_dir->filePath("config").toUtf8());
  CPreferences prefs;
  ASSERT_TRUE(prefs.Open());
  {
    AnalysisWindow window(&prefs);
    window.setGeometry(40, 60, 777, 555);
    // Closing inside the inner scope, and then destroying the window there, comes before the
    // second window reads the same preferences.
    window.close();
  }
  AnalysisWindow again(&prefs);
  // Only the size is checked, not the position passed to setGeometry.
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
  // An angle delta of 240 is two standard wheel steps of 120 each; the zoom must pull both ends of
  // the frequency view inward.
  QWheelEvent wheel(centre, plot.mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&plot, &wheel);
  const AnalysisPlot::AxisRange zoomed = plot.ViewX();
  EXPECT_GT(zoomed.m_low, home.m_low);
  EXPECT_LT(zoomed.m_high, home.m_high);
  QTest::mousePress(&plot, Qt::LeftButton, {}, centre.toPoint());
  // The move is built by hand with the left button held, so the plot sees a drag of 100 pixels to
  // the right.
  QMouseEvent move(QEvent::MouseMove, centre + QPointF(100, 0), plot.mapToGlobal(centre + QPointF(100, 0)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&plot, &move);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, (centre + QPointF(100, 0)).toPoint());
  EXPECT_LT(plot.ViewX().m_low, zoomed.m_low);  // dragged right: lower frequencies come in
  QTest::mouseDClick(&plot, Qt::LeftButton, {}, centre.toPoint());
  // A double click must restore the exact home range, not an approximate one.
  EXPECT_DOUBLE_EQ(plot.ViewX().m_low, home.m_low);
  EXPECT_DOUBLE_EQ(plot.ViewX().m_high, home.m_high);

  QApplication::clipboard()->clear();
  plot.setFocus();
  QTest::keyClick(&plot, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  // Ctrl+C must put on the clipboard an image the size of the plot widget.
  EXPECT_EQ(copied.size(), plot.size());
}

}  // namespace
