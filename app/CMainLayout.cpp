/*
 * Lays out the main window's controls at fixed positions in dialog units, scaled from the dialog
 * font. Each widget gets its numeric id as its object name. The widgets are created as children of
 * the window, which owns them, and CMainLayout only keeps pointers to them. The caller supplies
 * the graph widget, which is placed like the rest and raised above the group box around it. Build
 * must run before AddToolTips, which reads the pointers Build fills.
 */
#include "app/CMainLayout.h"

#include "app/CLevelMeter.h"
#include "app/CStateButton.h"
#include "app/CUpDown.h"
#include "app/DialogUnits.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <utility>

namespace {
// 25 positions (0 to 24). The gain slider's labels put -12dB at the left, 0 in the middle and
// +12dB at the right.
constexpr int kSliderMax = 24;

// Sets the id as object name when one is given, places the widget and returns it with its own
// type, so callers can keep the typed pointer.
template <class W>
W* Place(W* widget, const char* id, int x, int y, int w, int h) {
  if (id != nullptr) widget->setObjectName(QString::fromLatin1(id));
  widget->setGeometry(DluRect(x, y, w, h));
  return widget;
}

// AlignTop is always added, so the text sits at the top of its box.
QLabel* Label(QDialog* window, const char* id, const char* text, int x, int y, int w, int h,
              Qt::Alignment align = Qt::AlignLeft) {
  auto* label = Place(new QLabel(QString::fromUtf8(text), window), id, x, y, w, h);
  label->setAlignment(align | Qt::AlignTop);
  return label;
}

QPushButton* Button(QDialog* window, const char* id, const char* text, int x, int y) {
  auto* button = Place(new QPushButton(QString::fromUtf8(text), window), id, x, y, 88, 16);
  // Not an auto-default button, so Enter does not press it. The window leaves no default button
  // among these.
  button->setAutoDefault(false);
  return button;
}

QSlider* Slider(QDialog* window, const char* id, int x, int y) {
  auto* slider = Place(new QSlider(Qt::Horizontal, window), id, x, y, 203, 21);
  slider->setRange(0, kSliderMax);
  slider->setTickPosition(QSlider::TicksAbove);
  slider->setTickInterval(1);
  // A page step of 1 makes clicks on the groove move a single tick.
  slider->setPageStep(1);
  return slider;
}

QLineEdit* RangeBox(QDialog* window, const char* id, int x, int y) {
  auto* box = Place(new QLineEdit(window), id, x, y, 45, 12);
  // Read-only: the value shown is not typed in here.
  box->setReadOnly(true);
  box->setAlignment(Qt::AlignRight);
  return box;
}
}  // namespace

void CMainLayout::Build(QDialog* window, QWidget* graphFrame, const CGraphPalette& palette) {
  UseDialogFont(window);
  // The font must be set first, because DluX and DluY scale from it.
  window->setFixedSize(DluX(kWidthDlu), DluY(kHeightDlu));
  m_graphGroup = Place(new QGroupBox(QStringLiteral("Frequency Response"), window), "1002", 5, 61, 719, 311);
  m_graphFrame = graphFrame;
  // The graph sits inside the group box's frame, which starts 4 units higher and left.
  Place(graphFrame, "1000", 9, 71, 710, 280);

  Label(window, nullptr, "Audio Input (Microphone)", 15, 2, 127, 8);
  m_inputList = Place(new QComboBox(window), "1010", 15, 12, 193, 14);
  m_inputButton = Place(new CStateButton(QStringLiteral("Open Input Peripheral"), window), "1008", 227, 11, 74, 24);
  m_calibButton =
      Place(new CStateButton(QStringLiteral("Select Microphone\nCalibration"), window), "1009", 318, 11, 74, 24);
  m_meter = Place(new CLevelMeter(palette, window), "1014", 225, 42, 170, 13);
  Label(window, nullptr, "-12dB", 6, 28, 30, 8, Qt::AlignLeft);
  Label(window, nullptr, "0", 107, 28, 8, 8, Qt::AlignHCenter);
  Label(window, nullptr, "+12dB", 182, 28, 32, 8, Qt::AlignRight);
  m_gainSlider = Slider(window, "1011", 9, 36);

  Label(window, nullptr, "Audio Output (Sweep Generator)", 414, 3, 130, 8);
  m_outputList = Place(new QComboBox(window), "1012", 414, 12, 193, 14);
  // Editable, so text can be typed in as well as picked from the list.
  m_outputList->setEditable(true);
  Label(window, nullptr, "Volume", 488, 28, 47, 8, Qt::AlignHCenter);
  Label(window, nullptr, "0", 414, 28, 7, 8, Qt::AlignHCenter);
  Label(window, nullptr, "Max", 595, 28, 17, 8, Qt::AlignHCenter);
  m_volumeSlider = Slider(window, "1013", 408, 36);
  m_startButton =
      Place(new CStateButton(QStringLiteral("+ S T A R T +\nC A P T U R E"), window), "1024", 629, 11, 88, 41);

  // Under the graph, between the range boxes; empty unless the measurement
  // went wrong.
  m_healthWarning = Label(window, "healthWarning", "", 95, 355, 535, 9, Qt::AlignHCenter);
  // A red, bold label, so a warning stands out when one is set.
  m_healthWarning->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
  Label(window, "1031", "f. min", 9, 356, 24, 8);
  m_fMinBox = RangeBox(window, "1030", 33, 354);
  m_fMinStepper = Place(new CUpDown(window), "1032", 79, 354, 11, 12);
  Label(window, "1034", "f. max", 635, 357, 26, 8);
  m_fMaxBox = RangeBox(window, "1033", 662, 354);
  m_fMaxStepper = Place(new CUpDown(window), "1035", 708, 354, 11, 12);

  m_loadButton = Button(window, "1025", "Load Audio File", 13, 377);
  m_saveButton = Button(window, "1026", "Save Audio File", 115, 377);
  m_curveButton = Button(window, "1027", "Save Curve", 217, 377);
  m_printButton = Button(window, "1028", "Print", 319, 377);
  m_smoothButton = Place(new CStateButton(QStringLiteral("Smooth curve"), window), "1023", 421, 377, 88, 16);
  m_helpButton = Button(window, "1100", "Help", 523, 377);
  m_quitButton = Button(window, "2", "Quit", 625, 377);

  // Runs after every control exists, since the tips list reads the pointers set above.
  AddToolTips();
  // The group box is drawn under everything else, the graph above it.
  m_graphGroup->lower();
  graphFrame->raise();
}

void CMainLayout::AddToolTips() {
  // Each tip is stored as UTF-8 text and converted when set.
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
      {m_smoothButton, "Shows the curve smoothed over neighbouring points; the measurement is kept"},
      {m_startButton, "Starts a measurement; during a measurement or a replay, stops it"},
  };
  for (const auto& [widget, tip] : tips)
    widget->setToolTip(QString::fromUtf8(tip));
}
