// A maker's chart drawn by matplotlib goes the user's whole way: dropped on
// the main window, lined up in the overlay by dragging its edge and its
// picture, extracted, accepted and saved; Phonometrica's calibration code then
// lists the file and reads the maker's curve from it.
#include "calibration/MicrophoneCalibrations.h"
#include "curve/ResponseCurve.h"
#include "tests/tracerui/CurviFixture.h"
#include "tracer/CTraceFrame.h"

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

class EndToEndTest : public CurviFixture {
 protected:
  MakerChart DrawChart() {
    MakerChart chart;
    chart.picture = m_data.filePath("MC-7 response.png").toStdString();
    const QString json = m_data.filePath("chart.json");
    QProcess python;
    python.start(PHONO_PYTHON3, {QString(PHONO_SOURCE_DIR) + "/tests/tracerui/make_maker_chart.py",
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
  // pixels (bottom-right edge), then drags it onto the plot rectangle.
  void LineUp(const MakerChart& chart, QSize pictureSize) {
    const double sx = kTraceColumns / chart.box.width();
    const double sy = kTraceRows / chart.box.height();
    const QSize client(int(std::lround(pictureSize.width() * sx)), int(std::lround(pictureSize.height() * sy)));
    const QSize grow = client - Overlay().ClientRect().size();
    const QPoint corner = Overlay().geometry().bottomRight();
    DragOnScreen(corner, corner + QPoint(grow.width(), grow.height()));
    ASSERT_EQ(Overlay().ClientRect().size(), client);
    const QPointF boxCorner(chart.box.left() * client.width() / pictureSize.width(),
                            chart.box.top() * client.height() / pictureSize.height());
    const QPoint target = Plot().topLeft() - boxCorner.toPoint();
    const QPoint grip = Overlay().ClientRect().center();
    DragOnScreen(grip, grip + target - Overlay().ClientRect().topLeft());
    ASSERT_EQ(Overlay().ClientRect().topLeft(), target);
  }
};

TEST_F(EndToEndTest, MakerChartBecomesACalibrationFileThatPhonometricaReads) {
  const MakerChart chart = DrawChart();
  const QSize pictureSize = QImage(QString::fromStdString(chart.picture)).size();
  ASSERT_FALSE(pictureSize.isEmpty());

  DropOn(m_dialog.get(), {QString::fromStdString(chart.picture)});
  ASSERT_TRUE(Overlay().isVisible());
  ASSERT_EQ(Overlay().ClientRect().size(), pictureSize) << "opens at 1:1";
  LineUp(chart, pictureSize);
  Overlay().OnCommand(CTransPaWin::kExtract);
  ASSERT_TRUE(m_dialog->CurvePresent()) << testing::PrintToString(Messages());
  Overlay().OnCommand(CTransPaWin::kOkDone);
  Settle();
  ASSERT_TRUE(m_dialog->CurvePresent());

  Store("CalibFiles", QString::fromStdString(m_state.m_calibDir));
  m_files.QueuePath(m_state.m_calibDir + "/MC-7 response.txt");
  m_dialog->OnCommand(CCurviDlg::kMenuSaveCalibration);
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
