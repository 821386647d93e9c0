/*
 * Traces curves from a chart picture of any layout. The user loads a picture from a file, the
 * clipboard or a drop, clicks two points on each axis and types their values, picks curve colours,
 * traces, edits the curves by hand and saves them. m_click holds the current tool and decides what
 * a press on the view does, and m_pointsSet counts the axis points clicked in the order x1, x2,
 * y1, y2. Every change first pushes a snapshot of the calibration, points, colours, names and
 * curves through Remember, so that Undo can restore it. ShowState then rebuilds the markers, the
 * curve list, the drawn curves and the hint from that state.
 */
#include "tracer/ui/AnyChartWindow.h"

#include "common/CClassicLocale.h"
#include "common/ui/CFileChooser.h"
#include "tracer/anychart/AxisCalibrationFile.h"
#include "tracer/anychart/CurveEdit.h"
#include "tracer/anychart/ResponseFileWriter.h"
#include "tracer/chart/DecodePictureFile.h"
#include "tracer/chart/TraceBitmapImage.h"
#include "tracer/ui/AnyChartView.h"
#include "tracer/ui/PictureClipboard.h"
#include "tracer/ui/TracerPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace {
constexpr const char* kPictureFilter = "Pictures (*.png *.jpg *.jpeg *.bmp)";
constexpr const char* kAxesFilter = "Axis calibrations (*.json)";
// Index k names the point stored at m_xAxis[k] for k below 2, and at m_yAxis[k-2] otherwise.
constexpr const char* kPointNames[4] = {"x1", "x2", "y1", "y2"};
constexpr int kDefaultTolerance = 40;
constexpr int kMaxTolerance = 255;
constexpr int kMaxPointsPerOctave = 1000;
// The upper limit of the grid spin box when it counts all points rather than points per octave.
constexpr int kMaxPointCount = 100000;
constexpr int kDefaultPointCount = 512;
// How close to a curve a press must be to drag a point of it, and how far
// along the axis (pixels) its neighbours follow.
constexpr double kGrabReach = 8.0;
constexpr double kDragReach = 15.0;
// The first sizes of the window: room for a datasheet chart, within a small screen.
constexpr int kStartWidth = 1200;
constexpr int kStartHeight = 700;
// The start size is capped at 90% of the screen's free area: on a 1280×720 screen, 1200×700
// becomes 1152×648.
constexpr double kScreenShare = 0.9;

// Each tool has its own hint. None, the tool left after a colour is picked, asks for more colours
// or Trace.
const char* ClickHint(AnyChartWindow::Click click) {
  switch (click) {
    case AnyChartWindow::Click::XAxisFirst:
      return "Click a point on the x axis whose frequency you know (a tick), then type it in x1";
    case AnyChartWindow::Click::XAxisSecond:
      return "Click a second point on the x axis, far from the first, and type its frequency in x2";
    case AnyChartWindow::Click::YAxisFirst:
      return "Click a point on the y axis whose value you know, then type it in y1";
    case AnyChartWindow::Click::YAxisSecond:
      return "Click a second point on the y axis, far from the first, and type its value in y2";
    case AnyChartWindow::Click::Colour:
      return "Click on the curve to pick its colour";
    case AnyChartWindow::Click::DragPoint:
      return "Drag a point of the chosen curve up or down; its neighbours follow";
    case AnyChartWindow::Click::Erase:
      return "Sweep along the stretch of the chosen curve to erase; inside the curve it is bridged and shown filled";
    case AnyChartWindow::Click::Redraw:
      return "Draw the stretch anew with the mouse held down; it replaces the curve under it";
    case AnyChartWindow::Click::None:
      break;
  }
  return "Pick the curves' colours, then Trace";
}

// Picked colours are stored as 0xRRGGBB, and fromRgb makes them opaque.
QColor ToColour(std::uint32_t colour) { return QColor::fromRgb(colour); }
}  // namespace

AnyChartWindow::AnyChartWindow(const TracerServices& services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), m_services(services) {
  setObjectName("anyChartWindow");
  setWindowTitle("Curvitrace - any chart");
  setAcceptDrops(true);
  BuildLayout();
  // Never larger than the screen (a small one, or a large scale factor): the
  // picture scrolls instead.
  QSize start(kStartWidth, kStartHeight);
  // Without a primary screen, the start size stays as it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    start = start.boundedTo(screen->availableGeometry().size() * kScreenShare);
  resize(start);
  ShowState();
}

void AnyChartWindow::BuildLayout() {
  auto* top = new QHBoxLayout;
  auto addButton = [&](const char* text, const char* name, auto slot) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // Buttons are not auto-default, so Enter typed in an axis value does not press whichever
    // button last had focus.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    top->addWidget(button);
    return button;
  };
  addButton("&Open picture...", "openPicture", [this] { ChoosePicture(); });
  addButton("&Paste picture", "pastePicture", [this] { PastePicture(); });
  addButton("Set the &axes", "setAxes", [this] { StartClicks(Click::XAxisFirst); });
  addButton("Pick a &colour", "pickColour", [this] { StartClicks(Click::Colour); });
  addButton("&Trace", "trace", [this] { Trace(); });
  m_undoButton = addButton("&Undo", "undo", [this] { Undo(); });
  m_undoButton->setShortcut(QKeySequence::Undo);
  addButton("&Save curves...", "saveCurves", [this] { ChooseAndSave(); });
  top->addStretch();

  m_view = new AnyChartView(this);
  connect(m_view, &AnyChartView::Clicked, this, &AnyChartWindow::ClickAt);
  connect(m_view, &AnyChartView::Dragged, this, &AnyChartWindow::DragTo);
  connect(m_view, &AnyChartView::Released, this, &AnyChartWindow::ReleaseAt);
  m_scroll = new QScrollArea(this);
  // The view's size is fixed to the picture's, so a picture larger than the window scrolls here.
  m_scroll->setWidget(m_view);
  m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* axes = new QGroupBox("Axes", this);
  auto* axesForm = new QFormLayout(axes);
  const char* labels[4] = {"x&1 (Hz):", "x&2 (Hz):", "&y1 (level):", "y2 (l&evel):"};
  for (int k = 0; k < 4; ++k) {
    m_values[k] = new QLineEdit(axes);
    m_values[k]->setObjectName(QString("value_") + kPointNames[k]);
    auto* label = new QLabel(labels[k], axes);
    label->setBuddy(m_values[k]);
    axesForm->addRow(label, m_values[k]);
  }
  m_logX = new QCheckBox("Logarithmic fre&quency axis", axes);
  m_logX->setChecked(true);
  m_logY = new QCheckBox("Logarithmic values (o&hms)", axes);
  axesForm->addRow(m_logX);
  axesForm->addRow(m_logY);
  auto* axesFiles = new QHBoxLayout;
  auto* saveAxes = new QPushButton("Sa&ve axes...", axes);
  auto* loadAxes = new QPushButton("Loa&d axes...", axes);
  saveAxes->setAutoDefault(false);
  loadAxes->setAutoDefault(false);
  connect(saveAxes, &QPushButton::clicked, this, [this] { SaveAxes(); });
  connect(loadAxes, &QPushButton::clicked, this, [this] { LoadAxes(); });
  axesFiles->addWidget(saveAxes);
  axesFiles->addWidget(loadAxes);
  axesForm->addRow(axesFiles);

  auto* curves = new QGroupBox("Curves", this);
  auto* curvesForm = new QFormLayout(curves);
  m_curveList = new QListWidget(curves);
  m_curveList->setObjectName("curveList");
  auto* curveLabel = new QLabel("Curve &list (names can be edited):", curves);
  curveLabel->setBuddy(m_curveList);
  curvesForm->addRow(curveLabel);
  curvesForm->addRow(m_curveList);
  // Edited names go into m_job.m_names by row, since ShowState fills the list in the order of
  // m_colours. Rows outside the names are ignored.
  connect(m_curveList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = m_curveList->row(item);
    if (row >= 0 && row < static_cast<int>(m_job.m_names.size()))
      m_job.m_names[std::size_t(row)] = item->text().toStdString();
  });
  auto* edits = new QHBoxLayout;
  for (const auto& [text, name, click] :
       {std::tuple{"Drag a po&int", "dragPoint", Click::DragPoint},
        std::tuple{"E&rase a stretch", "erase", Click::Erase}, std::tuple{"Dra&w by hand", "redraw", Click::Redraw}}) {
    auto* button = new QPushButton(text, curves);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // A lambda cannot capture a structured binding before C++20, so the mode is copied into a
    // plain variable first.
    const Click mode = click;
    connect(button, &QPushButton::clicked, this, [this, mode] { StartClicks(mode); });
    edits->addWidget(button);
  }
  curvesForm->addRow(edits);
  m_tolerance = new QSpinBox(curves);
  m_tolerance->setRange(1, kMaxTolerance);
  m_tolerance->setValue(kDefaultTolerance);
  auto* toleranceLabel = new QLabel("Colour tolera&nce:", curves);
  toleranceLabel->setBuddy(m_tolerance);
  curvesForm->addRow(toleranceLabel, m_tolerance);

  auto* output = new QGroupBox("Output", this);
  auto* outputForm = new QFormLayout(output);
  m_format = new QComboBox(output);
  m_format->setObjectName("format");
  m_format->addItem("FRD: frequency, dB, phase", "frd");
  m_format->addItem("ZMA: frequency, ohms, phase", "zma");
  m_format->addItem("CSV: one column a curve", "csv");
  m_format->addItem("Microphone calibration (.txt)", "txt");
  auto* formatLabel = new QLabel("&Format:", output);
  formatLabel->setBuddy(m_format);
  outputForm->addRow(formatLabel, m_format);
  m_pointsPerOctave = new QSpinBox(output);
  m_pointsPerOctave->setObjectName("gridSize");
  m_pointsPerOctave->setRange(1, kMaxPointsPerOctave);
  m_pointsPerOctave->setValue(AnyChartJob::Grid{}.m_pointsPerOctave);
  m_gridKind = new QComboBox(output);
  m_gridKind->setObjectName("gridKind");
  m_gridKind->addItem("points per octave");
  m_gridKind->addItem("points in all");
  // Switching the kind resets both range and value: per octave, 1..1000 with the Grid default; in
  // all, 2..100000 with 512. ReadOutputChoices reads the spin box according to this index.
  connect(m_gridKind, &QComboBox::currentIndexChanged, this, [this](int kind) {
    m_pointsPerOctave->setRange(kind == 0 ? 1 : 2, kind == 0 ? kMaxPointsPerOctave : kMaxPointCount);
    m_pointsPerOctave->setValue(kind == 0 ? AnyChartJob::Grid{}.m_pointsPerOctave : kDefaultPointCount);
  });
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(m_pointsPerOctave);
  gridRow->addWidget(m_gridKind);
  auto* ppoLabel = new QLabel("&Grid:", output);
  ppoLabel->setBuddy(m_pointsPerOctave);
  outputForm->addRow(ppoLabel, gridRow);
  m_minimumPhase = new QCheckBox("&Minimum phase from the level", output);
  outputForm->addRow(m_minimumPhase);

  // The settings scroll too, so that the window fits a small screen or a
  // large scale factor.
  auto* sidePanel = new QWidget(this);
  auto* side = new QVBoxLayout(sidePanel);
  side->addWidget(axes);
  side->addWidget(curves, 1);
  side->addWidget(output);
  auto* close = new QPushButton("Close", sidePanel);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  side->addWidget(close);
  auto* sideScroll = new QScrollArea(this);
  sideScroll->setWidget(sidePanel);
  sideScroll->setWidgetResizable(true);
  sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With horizontal scrolling off, the side panel's full width plus a vertical scroll bar is
  // reserved, so the settings are never clipped sideways.
  sideScroll->setMinimumWidth(sidePanel->sizeHint().width() + sideScroll->verticalScrollBar()->sizeHint().width());
  sideScroll->setFrameShape(QFrame::NoFrame);

  auto* middle = new QHBoxLayout;
  middle->addWidget(m_scroll, 1);
  middle->addWidget(sideScroll);

  m_status = new QLabel(this);
  m_status->setObjectName("status");
  // Plain text, so that paths and notes are never read as markup.
  m_status->setTextFormat(Qt::PlainText);
  m_status->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(m_status);
}

void AnyChartWindow::Say(const QString& text) { m_status->setText(text); }

void AnyChartWindow::ShowState() {
  std::vector<AnyChartView::Marker> markers;
  // Only the axis points clicked so far get a marker, in click order.
  for (int k = 0; k < m_pointsSet; ++k) {
    const AxisPoint& point = k < 2 ? m_job.m_calibration.m_xAxis[k] : m_job.m_calibration.m_yAxis[k - 2];
    markers.push_back({point, kPointNames[k]});
  }
  m_view->SetMarkers(markers);
  // The signal is blocked while the list is rebuilt; otherwise each new item would fire
  // itemChanged and write its name back into m_job.
  const QSignalBlocker block(m_curveList);
  m_curveList->clear();
  for (std::size_t k = 0; k < m_job.m_colours.size(); ++k) {
    QPixmap swatch(16, 16);
    swatch.fill(ToColour(m_job.m_colours[k].m_colour));
    auto* item = new QListWidgetItem(QIcon(swatch), QString::fromStdString(m_job.m_names[k]), m_curveList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  std::vector<QColor> colours;
  for (const CurveColour& colour : m_job.m_colours)
    colours.push_back(ToColour(colour.m_colour));
  m_view->SetCurves(m_job.m_curves, colours, m_job.m_calibration);
  m_undoButton->setEnabled(!m_undo.empty());
  if (m_view->Picture().isNull())
    Say("Open, paste or drop a chart picture; then set the axes by clicking two points on each");
  else
    Say(ClickHint(m_click));
}

// Every call pushes one more snapshot, and Undo pops them one by one.
void AnyChartWindow::Remember() {
  m_undo.push_back({m_job.m_calibration, m_pointsSet, m_job.m_colours, m_job.m_names, m_job.m_curves});
}

void AnyChartWindow::Restore(const Step& step) {
  m_job.m_calibration = step.m_calibration;
  m_pointsSet = step.m_pointsSet;
  m_job.m_colours = step.m_colours;
  m_job.m_names = step.m_names;
  m_job.m_curves = step.m_curves;
}

void AnyChartWindow::Undo() {
  if (m_undo.empty()) return;
  Restore(m_undo.back());
  m_undo.pop_back();
  // A hand edit undone leaves the tool in hand for the next try.
  const bool editing = m_click == Click::DragPoint || m_click == Click::Erase || m_click == Click::Redraw;
  // Outside the hand tools, the tool follows the restored count, and ClickAt treats the axis
  // clicks as values 1..4. With 2 points set, m_click becomes 3, the y1 click. With 0 or 4 points
  // set, no tool stays chosen.
  if (!editing) m_click = m_pointsSet < 4 && m_pointsSet > 0 ? static_cast<Click>(m_pointsSet + 1) : Click::None;
  ShowState();
}

bool AnyChartWindow::OpenPicture(const std::string& path) {
  const QImage picture = DecodePictureFile(QString::fromStdString(path));
  if (picture.isNull()) {
    m_services.Message(("Cannot load " + path + ": not a PNG, JPEG or BMP picture").c_str());
    return false;
  }
  SetPicture(picture, TracerPaths::ChartNameOf(path));
  return true;
}

void AnyChartWindow::SetPicture(const QImage& picture, const std::string& name) {
  Remember();
  // Stored as RGB32, the layout ToTraceBitmap converts to and the colour pick reads from.
  m_view->SetPicture(picture.convertToFormat(QImage::Format_RGB32));
  m_name = name;
  // Curves traced from the earlier picture are dropped, while the colours, names and calibration
  // stay.
  m_job.m_curves.clear();
  // A calibration already set applies to another picture of the same layout.
  m_click = m_pointsSet == 4 ? Click::Colour : Click::XAxisFirst;
  ShowState();
}

void AnyChartWindow::ChoosePicture() {
  std::string path;
  // Without a file chooser, nothing is opened.
  if (m_services.m_files != nullptr && m_services.m_files->OpenFile("png", kPictureFilter, "", path)) OpenPicture(path);
}

void AnyChartWindow::PastePicture() {
  const QImage pasted = PictureClipboard::TakeImage();
  if (pasted.isNull()) {
    m_services.Message("The clipboard holds no picture");
    return;
  }
  SetPicture(pasted, "pasted chart");
}

void AnyChartWindow::StartClicks(Click click) {
  // Setting the axes again starts from zero points, remembered first so that Undo brings back the
  // old ones. Other tools leave the points as they are.
  if (click == Click::XAxisFirst) {
    Remember();
    m_pointsSet = 0;
  }
  m_click = click;
  ShowState();
}

void AnyChartWindow::ClickAt(QPointF point) {
  if (m_view->Picture().isNull()) return;
  switch (m_click) {
    case Click::XAxisFirst:
    case Click::XAxisSecond:
    case Click::YAxisFirst:
    case Click::YAxisSecond: {
      Remember();
      // k comes from m_click: XAxisSecond gives k=1, stored at m_xAxis[1]. After y2 (k=3), the
      // tool moves on to picking a colour.
      const int k = static_cast<int>(m_click) - 1;
      AxisPoint& target = k < 2 ? m_job.m_calibration.m_xAxis[k] : m_job.m_calibration.m_yAxis[k - 2];
      target.m_x = point.x();
      target.m_y = point.y();
      m_pointsSet = k + 1;
      m_click = k == 3 ? Click::Colour : static_cast<Click>(k + 2);
      // Focus goes to the value field of the point just clicked, so its value can be typed at
      // once.
      m_values[k]->setFocus();
      m_values[k]->selectAll();
      break;
    }
    case Click::Colour: {
      const QPoint pixel(static_cast<int>(point.x()), static_cast<int>(point.y()));
      // A press off the picture picks nothing and remembers nothing.
      if (!m_view->Picture().rect().contains(pixel)) return;
      Remember();
      // The alpha byte is masked off, so the colour is kept as 0xRRGGBB.
      const std::uint32_t colour = m_view->Picture().pixel(pixel) & 0xFFFFFFu;
      // The tolerance is taken at pick time, and Trace later overwrites it with the spin box's
      // current value.
      m_job.m_colours.push_back({colour, static_cast<double>(m_tolerance->value())});
      m_job.m_names.push_back("curve " + std::to_string(m_job.m_colours.size()));
      m_click = Click::None;
      break;
    }
    case Click::DragPoint: {
      if (m_job.m_curves.empty() || AxisMapping::Problem(m_job.m_calibration) != "") return;
      const AxisMapping mapping(m_job.m_calibration);
      // The press is turned into axis positions, the units the curves are stored in.
      const CurveEdit::Point at{mapping.XPosition({point.x(), point.y()}), mapping.YPosition({point.x(), point.y()})};
      // The chosen curve first, else whichever curve lies under the press.
      std::size_t curve = EditedCurve();
      // Nearest gives a negative index when no sample of that curve lies within kGrabReach of the
      // press.
      long index =
          CurveEdit::Nearest(m_job.m_curves[curve], at, mapping.XAxisLength(), mapping.YAxisLength(), kGrabReach);
      for (std::size_t k = 0; index < 0 && k < m_job.m_curves.size(); ++k) {
        index = CurveEdit::Nearest(m_job.m_curves[k], at, mapping.XAxisLength(), mapping.YAxisLength(), kGrabReach);
        curve = k;
      }
      if (index < 0) {
        Say("Press on a curve to drag a point of it");
        return;
      }
      Remember();
      m_curveList->setCurrentRow(static_cast<int>(curve));
      // The curve as it was at the press is kept, so every drag step bends it from the same start
      // instead of adding to earlier steps.
      m_editStart = m_job.m_curves[curve];
      m_dragged = index;
      // No ShowState here: the curve changes only once the pointer moves.
      return;
    }
    case Click::Erase:
    case Click::Redraw:
      if (m_job.m_curves.empty()) return;
      // A stroke starts at the press; DragTo adds points to it, and ReleaseAt applies it.
      m_stroke = {point};
      return;
    case Click::None:
      return;
  }
  ShowState();
}

std::size_t AnyChartWindow::EditedCurve() const {
  const int row = m_curveList->currentRow();
  // Falls back to curve 0 when no row is chosen or the row has no traced curve.
  return row >= 0 && static_cast<std::size_t>(row) < m_job.m_curves.size() ? static_cast<std::size_t>(row) : 0;
}

void AnyChartWindow::DragTo(QPointF point) {
  if (m_click == Click::DragPoint && m_dragged >= 0) {
    const AxisMapping mapping(m_job.m_calibration);
    // The dragged sample goes to the pointer's y position, and its neighbours follow within
    // kDragReach pixels, given as a share of the x axis: 15 pixels on an axis 600 pixels long is
    // 0.025.
    m_job.m_curves[EditedCurve()] =
        CurveEdit::Dragged(m_editStart, static_cast<std::size_t>(m_dragged), mapping.YPosition({point.x(), point.y()}),
                           kDragReach / mapping.XAxisLength());
    ShowState();
  } else if ((m_click == Click::Erase || m_click == Click::Redraw) && !m_stroke.empty()) {
    m_stroke.push_back(point);
    // The view gets the whole stroke again on each move, so it redraws the stroke as it grows.
    m_view->SetStroke(QPolygonF(QList<QPointF>(m_stroke.begin(), m_stroke.end())));
  }
}

void AnyChartWindow::ReleaseAt(QPointF point) {
  // The release point counts as the last drag step before the edit ends.
  DragTo(point);
  if (m_dragged >= 0) {
    m_dragged = -1;
    Say("Point moved; Undo (Ctrl+Z) takes it back");
  } else if (!m_stroke.empty()) {
    EditStroke(m_stroke);
    m_stroke.clear();
    m_view->SetStroke(QPolygonF());
  }
}

void AnyChartWindow::EditStroke(const std::vector<QPointF>& stroke) {
  // Without curves or a usable calibration, the stroke is dropped and nothing is remembered.
  if (m_job.m_curves.empty() || !AxisMapping::Problem(m_job.m_calibration).empty()) return;
  const AxisMapping mapping(m_job.m_calibration);
  std::vector<CurveEdit::Point> positions;
  for (const QPointF& point : stroke)
    positions.push_back({mapping.XPosition({point.x(), point.y()}), mapping.YPosition({point.x(), point.y()})});
  TracedCurve& curve = m_job.m_curves[EditedCurve()];
  Remember();
  if (m_click == Click::Erase) {
    // The erased range is the x range the sweep covered, in whatever direction: a stroke from 0.4
    // back to 0.3 and on to 0.5 erases 0.3..0.5.
    double low = positions.front().m_x;
    double high = low;
    for (const CurveEdit::Point& position : positions) {
      low = std::min(low, position.m_x);
      high = std::max(high, position.m_x);
    }
    CurveEdit::Erase(curve, low, high);
  } else {
    // One sample a pixel along the x axis, as the tracer takes them.
    CurveEdit::Redraw(curve, positions, 1.0 / mapping.XAxisLength());
  }
  ShowState();
  Say(m_click == Click::Erase ? "Stretch erased; draw it anew with Draw by hand, or Undo (Ctrl+Z)"
                              : "Stretch drawn anew; Undo (Ctrl+Z) takes it back");
}

bool AnyChartWindow::ReadValues(std::string& error) {
  const CClassicLocale classic;
  for (int k = 0; k < 4; ++k) {
    const std::string text = m_values[k]->text().trimmed().toStdString();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Rejects empty text, text with trailing characters ("10k" stops at 'k'), and infinite or NaN
    // values.
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
      error = std::string("type the value of the axis point ") + kPointNames[k] + " (a number)";
      return false;
    }
    (k < 2 ? m_job.m_calibration.m_xAxis[k] : m_job.m_calibration.m_yAxis[k - 2]).m_value = value;
  }
  // The log checkboxes are copied only once all four values have been read.
  m_job.m_calibration.m_logX = m_logX->isChecked();
  m_job.m_calibration.m_logY = m_logY->isChecked();
  return true;
}

bool AnyChartWindow::Trace() {
  std::string error;
  if (m_view->Picture().isNull())
    error = "open a chart picture first";
  else if (m_pointsSet < 4)
    error = "set the axes first: click two points on each";
  else if (m_job.m_colours.empty())
    error = "pick a curve's colour first";
  if (error.empty() && !ReadValues(error)) {
  }
  for (CurveColour& colour : m_job.m_colours)
    colour.m_tolerance = m_tolerance->value();
  if (error.empty()) {
    Remember();
    ReadOutputChoices();
    // The snapshot is pushed before Run. If Run fails, the curves are cleared and that snapshot is
    // popped again, so Undo goes back past the failed attempt.
    if (!m_job.Run(TraceBitmapImage::ToTraceBitmap(m_view->Picture()), error)) {
      m_job.m_curves.clear();
      m_undo.pop_back();
    }
  }
  ShowState();
  if (!error.empty()) {
    Say(QString::fromStdString("Cannot trace: " + error));
    return false;
  }
  QString said = "Traced " + QString::number(m_job.m_curves.size()) + " curve(s); filled stretches are dashed.";
  // Each note from the job is appended to the status as its own sentence.
  for (const std::string& note : m_job.m_notes)
    said += " " + QString::fromStdString(note) + ".";
  Say(said);
  return true;
}

void AnyChartWindow::ReadOutputChoices() {
  const bool perOctave = m_gridKind->currentIndex() == 0;
  // In "points in all" mode, the per-octave value goes back to its default and m_pointCount
  // carries the count. Per octave, m_pointCount is 0.
  m_job.m_grid.m_pointsPerOctave = perOctave ? m_pointsPerOctave->value() : AnyChartJob::Grid{}.m_pointsPerOctave;
  m_job.m_grid.m_pointCount = perOctave ? 0 : m_pointsPerOctave->value();
  m_job.m_minimumPhase = m_minimumPhase->isChecked();
}

bool AnyChartWindow::SaveTo(const std::string& path) {
  ResponseFileWriter::Format format = ResponseFileWriter::Format::Frd;
  ResponseFileWriter::FormatNamed(m_format->currentData().toString().toStdString(), format);
  std::string error;
  // With no curves yet, saving traces first and stops if tracing fails.
  if (m_job.m_curves.empty() && !Trace()) return false;
  // The curves as edited by hand, on the grid and with the phase chosen now.
  ReadOutputChoices();
  // The values are read again because the fields may have changed since tracing. MakeTable builds
  // the table from the curves as edited.
  if (!ReadValues(error) || !m_job.MakeTable(error)) {
    m_services.Message(("Cannot save the curves: " + error).c_str());
    return false;
  }
  // Only CSV takes more than one curve in a file.
  if (format != ResponseFileWriter::Format::Csv && m_job.m_table.m_curves.size() > 1)
    error = "several curves go into one file only as CSV";
  const std::string note =
      "traced by Curvitrace from " + m_name + "; " +
      (m_job.m_minimumPhase && !m_job.m_notes.empty() ? m_job.m_notes.back() : std::string("phase not traced (0)"));
  if (error.empty() && ResponseFileWriter::Write(path, m_job.m_table, format, note, error)) {
    Say(QString::fromStdString("Saved " + path + (m_job.m_minimumPhase ? "; " + m_job.m_notes.back() : "")));
    return true;
  }
  m_services.Message(("Cannot save the curves: " + error).c_str());
  return false;
}

void AnyChartWindow::ChooseAndSave() {
  const std::string extension = m_format->currentData().toString().toStdString();
  // The offered name is the chart's name plus the format's extension, for example "curves.frd"
  // when the picture has no name.
  const std::string offered = (m_name.empty() ? std::string("curves") : m_name) + "." + extension;
  std::string path;
  if (m_services.m_files != nullptr && m_services.m_files->SaveFile(extension.c_str(), offered.c_str(), "", path))
    SaveTo(path);
}

void AnyChartWindow::SaveAxes() {
  std::string error;
  // An empty error text means the axis points were not all set.
  if (m_pointsSet < 4 || !ReadValues(error)) {
    m_services.Message(("Cannot save the axes: " + (error.empty() ? "set them first" : error)).c_str());
    return;
  }
  std::string path;
  if (m_services.m_files == nullptr || !m_services.m_files->SaveFile("json", "axes.json", "", path)) return;
  if (!AxisCalibrationFile::Write(path, m_job.m_calibration, error)) m_services.Message(error.c_str());
}

void AnyChartWindow::LoadAxes() {
  std::string path;
  if (m_services.m_files == nullptr || !m_services.m_files->OpenFile("json", kAxesFilter, "", path)) return;
  AxisCalibration calibration;
  std::string error;
  if (!AxisCalibrationFile::Read(path, calibration, error)) {
    m_services.Message(error.c_str());
    return;
  }
  Remember();
  m_job.m_calibration = calibration;
  // A loaded calibration counts as all four points set. Its values go back into the fields with 12
  // significant digits, so that ReadValues reads them again.
  m_pointsSet = 4;
  const CClassicLocale classic;
  for (int k = 0; k < 4; ++k)
    m_values[k]->setText(
        QString::number((k < 2 ? calibration.m_xAxis[k] : calibration.m_yAxis[k - 2]).m_value, 'g', 12));
  m_logX->setChecked(calibration.m_logX);
  m_logY->setChecked(calibration.m_logY);
  m_click = Click::Colour;
  ShowState();
}

void AnyChartWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted; whether the file is a picture is known only once
  // OpenPicture decodes it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AnyChartWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first of several dropped files is opened.
  OpenPicture(urls.first().toLocalFile().toStdString());
}
