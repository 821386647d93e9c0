/*
 * Builds the main window's widgets and layout in one Build call. The layout holds a top row (the
 * input column, the two side buttons over the level meter, the output column and the start
 * button), the graph in its group, the range row with the sweep count, and the row of command
 * buttons. Small helpers in the anonymous namespace give each control its object name, buddy and
 * shared sizes, so controls of one kind look alike. Tab order and tool tips are set last because
 * they refer to every control. The created widgets are kept as members for the window to connect
 * and drive.
 */
#include "app/MainWindowControls.h"

#include "app/Captions.h"
#include "app/IndicatorButton.h"
#include "app/LevelMeter.h"
#include "app/StepArrows.h"
#include "audio/MeasurementSignal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {
// The slider ends match the gain labels -12 dB and +12 dB, so one position is one decibel.
constexpr int kSliderMax = 24;
// Only the point size changes; the family is taken from the window's current font.
constexpr int kFontPoints = 8;  // the window's compact font; the desktop's family is kept
constexpr int kListMinChars = 14;
constexpr int kSliderMinWidth = 140;
constexpr int kMeterWidth = 255, kMeterHeight = 21;  // 32 segments of 8 pixels
constexpr int kSideButtonWidth = 112, kSideButtonHeight = 40;
constexpr int kStartWidth = 132;
constexpr int kRangeBoxWidth = 68;
constexpr int kStepperWidth = 17;

// Named returns the same pointer it names, so creating, naming and storing a widget fit in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A label whose Alt+letter moves the focus to buddy.
QLabel* Caption(const char* text, QWidget* buddy, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setAlignment(align | Qt::AlignVCenter);
  // The buddy makes the marked letter focus that control; for example, "&Gain" lets Alt+G focus
  // the gain slider.
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

QPushButton* Button(const char* name, const char* text) {
  auto* button = Named(new QPushButton(QString::fromUtf8(text)), name);
  // Enter presses the focused button; elsewhere it starts or stops (the window's).
  button->setAutoDefault(true);
  return button;
}

QSlider* Slider(const char* name) {
  auto* slider = Named(new QSlider(Qt::Horizontal), name);
  // With a page step of 1, PageUp and PageDown move one position like the arrow keys, a single
  // decibel on the gain slider.
  slider->setRange(0, kSliderMax);
  slider->setTickPosition(QSlider::TicksAbove);
  slider->setTickInterval(1);
  slider->setPageStep(1);
  slider->setMinimumWidth(kSliderMinWidth);
  return slider;
}

QComboBox* DeviceList(const char* name) {
  auto* list = Named(new QComboBox, name);
  // The list's minimum width comes from 14 characters rather than from the longest device name, so
  // a long name cannot widen the window; the list grows into spare width instead.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(kListMinChars);
  list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return list;
}

// Three marks over a slider: its two ends and, centred, what it sets.
QHBoxLayout* Scale(const char* low, QLabel* middle, const char* high) {
  // Equal stretches on both sides centre the middle caption between the two end marks.
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8(low)));
  row->addStretch(1);
  row->addWidget(middle);
  row->addStretch(1);
  row->addWidget(new QLabel(QString::fromUtf8(high)));
  return row;
}

QLineEdit* RangeBox(const char* name) {
  auto* box = Named(new QLineEdit, name);
  box->setReadOnly(true);
  box->setAlignment(Qt::AlignRight);
  box->setFixedWidth(kRangeBoxWidth);
  // The steppers change the range; the box shows it and passes Tab on.
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}
}  // namespace

void MainWindowControls::Build(QWidget* window, QWidget* graph, const CGraphPalette& palette) {
  // The font is set on the window before its children are created, so they take the 8-point size
  // from it.
  QFont font = window->font();
  font.setPointSize(kFontPoints);
  window->setFont(font);

  m_meter = Named(new LevelMeter(palette, window), "levelMeter");
  m_meter->setFixedSize(kMeterWidth, kMeterHeight);
  m_inputButton = Named(new IndicatorButton(QString::fromUtf8(Captions::kOpenInput)), "inputButton");
  m_calibButton = Named(new IndicatorButton(QString::fromUtf8(Captions::kSelectCalibration)), "calibrationButton");
  // Both side buttons get the same fixed size.
  for (IndicatorButton* b : {m_inputButton, m_calibButton})
    b->setFixedSize(kSideButtonWidth, kSideButtonHeight);
  auto* middle = new QVBoxLayout;
  auto* sideButtons = new QHBoxLayout;
  sideButtons->addWidget(m_inputButton);
  sideButtons->addStretch(1);
  sideButtons->addWidget(m_calibButton);
  middle->addLayout(sideButtons);
  // The meter is centred under the side buttons.
  middle->addWidget(m_meter, 0, Qt::AlignHCenter);

  m_startButton = Named(new IndicatorButton(QString::fromUtf8(Captions::kStart)), "startButton");
  m_startButton->setAutoDefault(true);
  m_startButton->setMinimumWidth(kStartWidth);
  // A fixed width with an expanding height lets the start button fill the top row's height.
  m_startButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  auto* top = new QHBoxLayout;
  // Both device columns have stretch 1, so they share the spare width equally while the middle
  // part and the start button keep their size.
  top->addWidget(BuildInputColumn(window), 1);
  top->addLayout(middle);
  top->addWidget(BuildOutputColumn(window), 1);
  top->addWidget(m_startButton);

  m_graph = Named(graph, "graph");
  m_graphGroup = Named(new QGroupBox(QStringLiteral("Frequency response")), "graphGroup");
  auto* groupLayout = new QVBoxLayout(m_graphGroup);
  groupLayout->setContentsMargins(4, 4, 4, 4);
  // Adding the graph to the group's layout reparents it into the group.
  groupLayout->addWidget(graph, 1);

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  layout->addLayout(top);
  // The graph group takes all spare height; the range and button rows keep their own heights.
  layout->addWidget(m_graphGroup, 1);
  layout->addWidget(BuildRangeRow(window));
  layout->addWidget(BuildButtonRow(window));

  // These steps come after the layout because they refer to controls created by all the Build
  // helpers.
  SetTabOrder();
  AddToolTips();
}

QWidget* MainWindowControls::BuildInputColumn(QWidget* window) {
  auto* column = new QWidget(window);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_inputList = DeviceList("inputList");
  m_gainSlider = Slider("gainSlider");
  layout->addWidget(Caption("Audio &input (microphone)", m_inputList));
  layout->addWidget(m_inputList);
  layout->addLayout(Scale("-12 dB", Caption("&Gain", m_gainSlider), "+12 dB"));
  layout->addWidget(m_gainSlider);
  return column;
}

QWidget* MainWindowControls::BuildOutputColumn(QWidget* window) {
  auto* column = new QWidget(window);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_outputList = DeviceList("outputList");
  m_volumeSlider = Slider("volumeSlider");
  layout->addWidget(Caption("Audio o&utput (sweep)", m_outputList));
  layout->addWidget(m_outputList);
  layout->addLayout(Scale("0", Caption("&Volume", m_volumeSlider), "Max"));
  layout->addWidget(m_volumeSlider);
  return column;
}

QWidget* MainWindowControls::BuildRangeRow(QWidget* window) {
  auto* row = new QWidget(window);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  m_fMinBox = RangeBox("fMinBox");
  m_fMinStepper = Named(new StepArrows(row), "fMinStepper");
  m_fMaxBox = RangeBox("fMaxBox");
  m_fMaxStepper = Named(new StepArrows(row), "fMaxStepper");
  for (StepArrows* s : {m_fMinStepper, m_fMaxStepper})
    s->setFixedWidth(kStepperWidth);
  // Empty unless the measurement went wrong.
  m_healthWarning = Named(new QLabel, "healthWarning");
  m_healthWarning->setAlignment(Qt::AlignCenter);
  m_healthWarning->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
  // An ignored horizontal policy makes a long warning wrap within the space left over instead of
  // widening the row.
  m_healthWarning->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_healthWarning->setWordWrap(true);
  // The range captions are buddied to the steppers because the range boxes take no focus.
  layout->addWidget(Named(Caption("f. mi&n", m_fMinStepper), "fMinLabel"));
  layout->addWidget(m_fMinBox);
  layout->addWidget(m_fMinStepper);
  // The warning's stretch places it between the lower and upper range groups.
  layout->addWidget(m_healthWarning, 1);
  layout->addWidget(Named(Caption("f. m&ax", m_fMaxStepper), "fMaxLabel"));
  layout->addWidget(m_fMaxBox);
  layout->addWidget(m_fMaxStepper);
  m_repeatBox = Named(new QSpinBox, "repeatBox");
  // The sweep count runs from 1 to MeasurementSignal::kMaxRepeat.
  m_repeatBox->setRange(1, MeasurementSignal::kMaxRepeat);
  // No taller than the range boxes beside it: the row keeps its height, the graph its share.
  m_repeatBox->setMaximumHeight(m_fMaxBox->sizeHint().height());
  layout->addWidget(Named(Caption("S&weeps", m_repeatBox), "repeatLabel"));
  layout->addWidget(m_repeatBox);
  return row;
}

QWidget* MainWindowControls::BuildButtonRow(QWidget* window) {
  auto* row = new QWidget(window);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  m_loadButton = Button("loadButton", "&Load recording...");
  m_saveButton = Button("saveButton", "&Save recording...");
  m_curveButton = Button("curveButton", "Save &curve...");
  m_printButton = Button("printButton", "&Print...");
  m_smoothButton = Named(new IndicatorButton(QString::fromUtf8(Captions::kSmooth)), "smoothButton");
  m_smoothButton->setAutoDefault(true);
  m_helpButton = Button("helpButton", "&Help");
  m_quitButton = Button("quitButton", "&Quit");
  // The cast gives the initializer list a single type; each button gets stretch 1 and a fixed
  // height, so all seven share the row's width equally.
  for (QPushButton* b : {m_loadButton, m_saveButton, m_curveButton, m_printButton,
                         static_cast<QPushButton*>(m_smoothButton), m_helpButton, m_quitButton}) {
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(b, 1);
  }
  return row;
}

// The fields in reading order: devices and their levels, start, the range,
// then the commands under the graph.
void MainWindowControls::SetTabOrder() {
  // The 17 widgets are linked pair by pair, which takes 16 setTabOrder calls.
  QWidget* const order[] = {m_inputList,   m_gainSlider,  m_inputButton,  m_calibButton, m_outputList, m_volumeSlider,
                            m_startButton, m_fMinStepper, m_fMaxStepper,  m_repeatBox,   m_loadButton, m_saveButton,
                            m_curveButton, m_printButton, m_smoothButton, m_helpButton,  m_quitButton};
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    QWidget::setTabOrder(order[i], order[i + 1]);
}

void MainWindowControls::AddToolTips() {
  const std::pair<QWidget*, const char*> tips[] = {
      {m_gainSlider, "Input gain applied to the microphone signal, from -12 dB to +12 dB"},
      {m_volumeSlider, "Volume of the sweep played on the output"},
      {m_inputButton, "Opens the microphone input to watch its level before a measurement"},
      {m_calibButton,
       "Chooses a microphone calibration file whose response is taken off the "
       "measured curve; click again to remove it"},
      {m_meter, "Input level of the microphone"},
      {m_fMinStepper, "Lower end of the swept and displayed frequency range (arrow keys step too)"},
      {m_fMaxStepper, "Upper end of the swept and displayed frequency range (arrow keys step too)"},
      {m_fMinBox, "Lowest frequency of the sweep and of the graph"},
      {m_fMaxBox, "Highest frequency of the sweep and of the graph"},
      {m_repeatBox,
       "Sweeps played back to back: the curve is drawn from the first, the Analysis window averages them all, "
       "which lowers the noise"},
      {m_smoothButton, "Shows the curve smoothed over neighbouring points; the measurement is kept"},
      {m_startButton, "Starts a measurement (Enter); during a measurement or a replay, stops it"},
  };
  // Each pair's text becomes the tool tip of its widget.
  for (const auto& [widget, tip] : tips)
    widget->setToolTip(QString::fromUtf8(tip));
}
