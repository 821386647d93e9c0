// The any-chart window's whole path on an impedance chart (matplotlib, log ohm
// axis): axes and colour set by clicks on the picture, traced, a point dragged,
// a stretch erased and drawn anew with the mouse, undone, and the curve saved
// as ZMA on a grid of a fixed count with its minimum phase, read back here.
#include "tests/tracer/ui/TracerFixture.h"
#include "tracer/anychart/AxisMapping.h"
#include "tracer/ui/AnyChartView.h"
#include "tracer/ui/AnyChartWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>

#include <fstream>
#include <sstream>

namespace {

constexpr double kOhmShare = 0.02;  // the traced impedance within 2 %
constexpr int kGridCount = 300;

struct Chart {
  QString picture;
  AxisCalibration calibration;
  std::uint32_t colour = 0;
  std::vector<std::pair<double, double>> truth;  // frequency, ohms
  double low = 0.0, high = 0.0;                  // the chart's ohm range
};

// Frequency, ohms, phase of each line that starts with a number.
std::vector<std::array<double, 3>> ReadZma(const std::string& path) {
  std::vector<std::array<double, 3>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::array<double, 3> row{};
    if (fields >> row[0] >> row[1] >> row[2]) rows.push_back(row);
  }
  return rows;
}

double TruthAt(const Chart& chart, double f) {
  for (std::size_t k = 1; k < chart.truth.size(); ++k)
    if (chart.truth[k].first >= f) {
      const auto [f0, z0] = chart.truth[k - 1];
      const auto [f1, z1] = chart.truth[k];
      const double share = std::log(f / f0) / std::log(f1 / f0);
      return std::exp(std::log(z0) + share * (std::log(z1) - std::log(z0)));
    }
  return std::nan("");
}

class AnyChartWindowTest : public TracerFixture {
 protected:
  Chart Draw() {
    QProcess python;
    python.start(PHONO_PYTHON3,
                 {QString(PHONO_SOURCE_DIR) + "/tests/tracer/make_any_chart.py", "impedance", m_data.path()});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(m_data.filePath("impedance.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Chart chart;
    chart.picture = root["picture"].toString();
    const QJsonObject axes = root["axes"].toObject();
    for (int k = 0; k < 2; ++k) {
      const QJsonObject x = axes["x-axis"]["points"][k].toObject();
      const QJsonObject y = axes["y-axis"]["points"][k].toObject();
      chart.calibration.m_xAxis[k] = {x["x"].toDouble(), x["y"].toDouble(), x["value"].toDouble()};
      chart.calibration.m_yAxis[k] = {y["x"].toDouble(), y["y"].toDouble(), y["value"].toDouble()};
    }
    chart.calibration.m_logY = true;
    const QJsonObject curve = root["curves"][0].toObject();
    chart.colour = curve["colour"].toString().mid(1).toUInt(nullptr, 16);
    for (const QJsonValue& point : curve["truth"].toArray())
      chart.truth.emplace_back(point[0].toDouble(), point[1].toDouble());
    chart.low = root["ylim"][0].toDouble();
    chart.high = root["ylim"][1].toDouble();
    return chart;
  }

  // The picture point of a frequency and an impedance.
  static QPointF At(const Chart& chart, double f, double ohms) {
    const AxisMapping mapping(chart.calibration);
    const AxisMapping::Point p = mapping.PictureAt(mapping.XPositionOf(f), mapping.YPositionOf(ohms));
    return {p.m_x, p.m_y};
  }

  // The window's saved ZMA against the truth: the worst share off, and the
  // value the file holds nearest to `probe` Hz.
  std::pair<double, double> Save(AnyChartWindow& window, const Chart& chart, double probe) {
    const std::string path = m_data.filePath("traced.zma").toStdString();
    QFile::remove(QString::fromStdString(path));
    EXPECT_TRUE(window.SaveTo(path));
    const auto rows = ReadZma(path);
    EXPECT_GE(rows.size() + 2, std::size_t(kGridCount)) << "the grid of a fixed count, less ends outside the trace";
    double worst = 0.0;
    double nearest = 0.0;
    double distance = 1e9;
    for (const auto& row : rows) {
      const double truth = TruthAt(chart, row[0]);
      if (!std::isnan(truth) && truth > chart.low && truth < chart.high)
        worst = std::max(worst, std::abs(row[1] / truth - 1.0));
      if (std::abs(std::log(row[0] / probe)) < distance) {
        distance = std::abs(std::log(row[0] / probe));
        nearest = row[1];
      }
    }
    return {worst, nearest};
  }

  static void MouseStroke(AnyChartView* view, const std::vector<QPointF>& points) {
    // The view emits the pixel's centre: press on the pixel that holds the point.
    auto pixel = [](QPointF p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); };
    QTest::mousePress(view, Qt::LeftButton, {}, pixel(points.front()));
    for (const QPointF& point : points)
      QTest::mouseMove(view, pixel(point));
    QTest::mouseRelease(view, Qt::LeftButton, {}, pixel(points.back()));
  }
};

TEST_F(AnyChartWindowTest, AnImpedanceChartIsTracedEditedByHandUndoneAndSavedAsZma) {
  const Chart chart = Draw();
  AnyChartWindow window(m_services);
  window.show();
  ASSERT_TRUE(window.OpenPicture(chart.picture.toStdString()));
  window.StartClicks(AnyChartWindow::Click::XAxisFirst);
  const char* fields[4] = {"value_x1", "value_x2", "value_y1", "value_y2"};
  for (int k = 0; k < 4; ++k) {
    const AxisPoint& point = k < 2 ? chart.calibration.m_xAxis[k] : chart.calibration.m_yAxis[k - 2];
    window.ClickAt(QPointF(point.m_x, point.m_y));
    window.findChild<QLineEdit*>(fields[k])->setText(QString::number(point.m_value));
  }
  for (QCheckBox* box : window.findChildren<QCheckBox*>())
    if (box->text().contains("o&hms") || box->text().contains("Minimum phase")) box->setChecked(true);
  // The colour picked on a pixel of the curve.
  const QImage picture(chart.picture);
  const QPointF on = At(chart, 1000.0, TruthAt(chart, 1000.0));
  QPoint pick;
  for (int dy = -4; dy <= 4 && pick.isNull(); ++dy)
    if ((picture.pixel(int(on.x()), int(on.y()) + dy) & 0xFFFFFFu) == chart.colour)
      pick = QPoint(int(on.x()), int(on.y()) + dy);
  ASSERT_FALSE(pick.isNull()) << "no pixel of the curve's colour near 1 kHz";
  window.StartClicks(AnyChartWindow::Click::Colour);
  window.ClickAt(QPointF(pick) + QPointF(0.5, 0.5));
  ASSERT_EQ(window.CurveCount(), 1);
  ASSERT_TRUE(window.Trace());

  auto* format = window.findChild<QComboBox*>("format");
  format->setCurrentIndex(format->findData("zma"));
  window.findChild<QComboBox*>("gridKind")->setCurrentIndex(1);
  window.findChild<QSpinBox*>("gridSize")->setValue(kGridCount);
  const double z1k = TruthAt(chart, 1000.0);
  auto [worst, atProbe] = Save(window, chart, 1000.0);
  EXPECT_LT(worst, kOhmShare) << "as traced";
  EXPECT_TRUE(window.findChild<QLabel*>("status")->text().contains("valid from")) << "the phase's band is said";

  auto* view = window.findChild<AnyChartView*>();
  // A point dragged to twice its impedance, then undone.
  window.StartClicks(AnyChartWindow::Click::DragPoint);
  MouseStroke(view, {on, At(chart, 1000.0, 1.5 * z1k), At(chart, 1000.0, 2.0 * z1k)});
  std::tie(worst, atProbe) = Save(window, chart, 1000.0);
  EXPECT_NEAR(atProbe / z1k, 2.0, 0.1) << "dragged";
  window.Undo();
  std::tie(worst, atProbe) = Save(window, chart, 1000.0);
  EXPECT_LT(worst, kOhmShare) << "undone";

  // A stretch erased (bridged and filled), then drawn anew along the truth.
  const int filledBefore = window.Job().m_curves[0].FilledCount();
  window.StartClicks(AnyChartWindow::Click::Erase);
  MouseStroke(view, {At(chart, 150.0, 50.0), At(chart, 600.0, 50.0)});
  EXPECT_GT(window.Job().m_curves[0].FilledCount(), filledBefore + 50) << "the erased stretch shows as filled";
  std::vector<QPointF> stroke;
  for (double f = 140.0; f < 650.0; f *= 1.03)
    stroke.push_back(At(chart, f, TruthAt(chart, f)));
  window.StartClicks(AnyChartWindow::Click::Redraw);
  MouseStroke(view, stroke);
  EXPECT_LE(window.Job().m_curves[0].FilledCount(), filledBefore);
  std::tie(worst, atProbe) = Save(window, chart, 300.0);
  EXPECT_LT(worst, kOhmShare) << "erased and drawn anew";
}

}  // namespace
