// A maker's chart drawn by matplotlib goes the user's whole way: dropped on
// the main window, lined up in the overlay by dragging its edge and its
// picture, extracted, accepted and saved; Phonometrica's calibration code then
// lists the file and reads the maker's curve from it.
#include "calibration/MicrophoneCalibrations.h"
#include "curve/ResponseCurve.h"
#include "tests/tracer/ui/TracerFixture.h"
#include "tracer/CTraceFrame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

constexpr double kToleranceDb = 1.0;
constexpr double kCheckedFrom = 30.0;
constexpr double kCheckedTo = 15000.0;

struct MakerChart {
  std::string picture;
  QRectF box;                                    // the frame's 20 Hz..20 kHz, +20..-30 dB in pixels
  std::vector<std::pair<double, double>> truth;  // frequency, level
};

class EndToEndTest : public TracerFixture {
 protected:
  MakerChart DrawChart() {
    MakerChart chart;
    chart.picture = m_data.filePath("MC-7 response.png").toStdString();
    const QString json = m_data.filePath("chart.json");
    QProcess python;
    python.start(PHONO_PYTHON3, {QString(PHONO_SOURCE_DIR) + "/tests/tracer/ui/make_maker_chart.py",
                                 QString::fromStdString(chart.picture), json});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(json);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray box = root["box"].toArray();
    chart.box = QRectF(QPointF(box[0].toDouble(), box[1].toDouble()), QPointF(box[2].toDouble(), box[3].toDouble()));
    for (const QJsonValue& point : root["truth"].toArray())
      chart.truth.emplace_back(point[0].toDouble(), point[1].toDouble());
    return chart;
  }

  // Stretches the picture so that its frame becomes the plot's 1000 x 250
  // pixels, less `short` (bottom-right edge), then drags it onto the plot
  // rectangle, moved by `offset`.
  void LineUp(const MakerChart& chart, QSize pictureSize, QSize shortBy = {}, QPoint offset = {}) {
    const double sx = (kTraceColumns - shortBy.width()) / chart.box.width();
    const double sy = (kTraceRows - shortBy.height()) / chart.box.height();
    const QSize client(int(std::lround(pictureSize.width() * sx)), int(std::lround(pictureSize.height() * sy)));
    const QSize grow = client - Overlay().ClientRect().size();
    const QPoint corner = Overlay().geometry().bottomRight();
    DragOnScreen(corner, corner + QPoint(grow.width(), grow.height()));
    ASSERT_EQ(Overlay().ClientRect().size(), client);
    const QPointF boxCorner(chart.box.left() * client.width() / pictureSize.width(),
                            chart.box.top() * client.height() / pictureSize.height());
    const QPoint target = Plot().topLeft() - boxCorner.toPoint() + offset;
    const QPoint grip = Overlay().ClientRect().center();
    DragOnScreen(grip, grip + target - Overlay().ClientRect().topLeft());
    ASSERT_EQ(Overlay().ClientRect().topLeft(), target);
  }
};

// Draws a chart of tests/tracer/make_chart.py: the picture, its frame box and
// the true level at every column's frequency.
MakerChart DrawColumnChart(const QTemporaryDir& dir, const char* name) {
  MakerChart chart;
  QProcess python;
  python.start(PHONO_PYTHON3, {QString(PHONO_SOURCE_DIR) + "/tests/tracer/make_chart.py", name, dir.path()});
  EXPECT_TRUE(python.waitForFinished(120000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList box = QString(python.readAllStandardOutput()).trimmed().split(',');
  EXPECT_EQ(box.size(), 4);
  if (box.size() != 4) return chart;
  chart.picture = dir.filePath(QString(name) + ".png").toStdString();
  chart.box = QRectF(QPointF(box[0].toDouble(), box[1].toDouble()), QPointF(box[2].toDouble(), box[3].toDouble()));
  QFile truth(dir.filePath(QString(name) + ".truth.csv"));
  EXPECT_TRUE(truth.open(QIODevice::ReadOnly));
  for (const QByteArray& line : truth.readAll().split('\n'))
    if (line.contains(',')) chart.truth.emplace_back(0.0, line.split(',')[1].toDouble());
  for (int c = 0; c < static_cast<int>(chart.truth.size()); ++c)
    chart.truth[static_cast<std::size_t>(c)].first = CTraceFrame::ColumnFrequency(c);
  return chart;
}

// The level the tracer should read at each column once the picture is placed
// as it is on the screen: the true curve at the frequency under the column,
// seen at the height it has on the screen.
std::vector<double> ExpectedLevels(const MakerChart& chart, QSize pictureSize, QRect client, QRect plot) {
  const double sx = double(client.width()) / pictureSize.width();
  const double sy = double(client.height()) / pictureSize.height();
  const double left = client.left() + chart.box.left() * sx, right = client.left() + chart.box.right() * sx;
  const double top = client.top() + chart.box.top() * sy, bottom = client.top() + chart.box.bottom() * sy;
  std::vector<double> expected;
  for (int c = 0; c < kTraceColumns; ++c) {
    const double x = plot.left() + c + 0.5;
    const double f = kFrameLowestHz * std::pow(kFrameHighestHz / kFrameLowestHz, (x - left) / (right - left));
    // The true level at f, linear in log frequency between the columns' own.
    const double position = std::clamp(999.0 * std::log10(f / kFrameLowestHz) / 3.0, 0.0, 999.0);
    const int k = std::min(static_cast<int>(position), 998);
    const double level = chart.truth[std::size_t(k)].second +
                         (position - k) * (chart.truth[std::size_t(k + 1)].second - chart.truth[std::size_t(k)].second);
    const double y = top + (kFrameTopDb - level) / (kFrameTopDb - kFrameBottomDb) * (bottom - top);
    // Row r is the pixel row plot.top + 249 - r, at -30 + r x 50 / 249 dB.
    expected.push_back(CTraceFrame::RowToDb(0) +
                       (plot.top() + kTopRow + 0.5 - y) * (kFrameTopDb - kFrameBottomDb) / kTopRow);
  }
  return expected;
}

TEST_F(EndToEndTest, DarkLinesAcrossTheCurveAtTheEndsNeverPullItToTheBottom) {
  // The frame on 20 Hz and 20 kHz and dark lines at 21, 25, 31.5 Hz, 16 and
  // 19 kHz cross the curve; lined up exactly and as a hand does it (the
  // frame 2 pixels short of the plot's height, a pixel off), the window's
  // extraction and curvitrace-cli on the window's clipboard picture both keep
  // the curve within 0.5 dB at every column.
  constexpr double kHalfDecibel = 0.5;
  const MakerChart chart = DrawColumnChart(m_data, "frame_and_lines_at_ends");
  ASSERT_EQ(chart.truth.size(), static_cast<std::size_t>(kTraceColumns));
  const QSize pictureSize = QImage(QString::fromStdString(chart.picture)).size();
  struct Placement {
    QSize shortBy;
    QPoint offset;
  };
  for (const Placement& placement : {Placement{{0, 0}, {0, 0}}, Placement{{0, 2}, {0, 1}}, Placement{{2, 2}, {1, 0}}}) {
    const std::string name = std::to_string(placement.shortBy.height()) + "/" + std::to_string(placement.offset.x());
    DropOn(m_dialog.get(), {QString::fromStdString(chart.picture)});
    ASSERT_TRUE(Overlay().isVisible());
    LineUp(chart, pictureSize, placement.shortBy, placement.offset);
    const std::vector<double> expected = ExpectedLevels(chart, pictureSize, Overlay().ClientRect(), Plot());

    Overlay().Action(ChartOverlay::Command::Copy)->trigger();
    const QString capture = m_data.filePath("capture.png");
    ASSERT_TRUE(QGuiApplication::clipboard()->image().save(capture));
    Overlay().Action(ChartOverlay::Command::Extract)->trigger();
    ASSERT_TRUE(m_dialog->CurvePresent()) << name << testing::PrintToString(Messages());
    for (int c = 0; c < kTraceColumns; ++c)
      ASSERT_NEAR(CTraceFrame::RowToDb(m_chart.m_rows[c]), expected[std::size_t(c)], kHalfDecibel)
          << name << ": the window, column " << c;

    QProcess cli;
    cli.start(CURVITRACE_CLI, {"extract", capture, "-o", m_data.filePath("cli.txt"), "--rows",
                               m_data.filePath("cli.csv"), "--overwrite"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_NE(cli.readAllStandardError().indexOf("filled from their neighbours"), -1) << name;
    QFile rows(m_data.filePath("cli.csv"));
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    int c = 0;
    for (const QByteArray& line : rows.readAll().split('\n')) {
      if (!line.contains(',')) continue;
      ASSERT_NEAR(CTraceFrame::RowToDb(line.split(',')[1].toInt()), expected[std::size_t(c)], kHalfDecibel)
          << name << ": the command line, column " << c;
      ++c;
    }
    EXPECT_EQ(c, kTraceColumns);
    Overlay().Action(ChartOverlay::Command::Discard)->trigger();
    Settle();
  }
}

TEST_F(EndToEndTest, MakerChartBecomesACalibrationFileThatPhonometricaReads) {
  const MakerChart chart = DrawChart();
  const QSize pictureSize = QImage(QString::fromStdString(chart.picture)).size();
  ASSERT_FALSE(pictureSize.isEmpty());

  DropOn(m_dialog.get(), {QString::fromStdString(chart.picture)});
  ASSERT_TRUE(Overlay().isVisible());
  ASSERT_EQ(Overlay().ClientRect().size(), pictureSize) << "opens at 1:1";
  LineUp(chart, pictureSize);
  Overlay().Action(ChartOverlay::Command::Extract)->trigger();
  ASSERT_TRUE(m_dialog->CurvePresent()) << testing::PrintToString(Messages());
  Overlay().Action(ChartOverlay::Command::OkDone)->trigger();
  Settle();
  ASSERT_TRUE(m_dialog->CurvePresent());

  Store("CalibFiles", QString::fromStdString(m_state.m_calibDir));
  m_files.QueuePath(m_state.m_calibDir + "/MC-7 response.txt");
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  ASSERT_EQ(m_files.Calls().back().pattern, "MC-7 response.txt");
  ASSERT_TRUE(Messages().empty()) << testing::PrintToString(Messages());

  auto graph = std::make_unique<ResponseCurve>();
  MicrophoneCalibrations micros;
  micros.Attach(&m_prefs, graph.get(), &m_prompt);
  ASSERT_EQ(micros.ScanCalibrationFiles(), 1);
  ASSERT_EQ(micros.Name(0), "MC-7 response");
  std::vector<double> levels(ResponseCurve::kCorrectionSize);
  ASSERT_TRUE(micros.ReadCalibrationCurve(micros.Path(0).c_str(), 20.0, 20000.0, levels.data()));

  // Entry i of the correction lies at 20 x 1000^(i / 999) Hz, as column i does.
  int checked = 0;
  for (int c = 0; c < kTraceColumns; c += 10) {
    const double frequency = CTraceFrame::ColumnFrequency(c);
    if (frequency < kCheckedFrom || frequency > kCheckedTo) continue;
    const auto& truth = chart.truth.at(static_cast<std::size_t>(c / 10));
    ASSERT_NEAR(truth.first, frequency, 1e-6 * frequency);
    EXPECT_NEAR(levels[static_cast<std::size_t>(c)], truth.second, kToleranceDb) << frequency << " Hz";
    ++checked;
  }
  EXPECT_GT(checked, 80);
}

}  // namespace
