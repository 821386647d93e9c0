#pragma once
// Tracing a chart of any layout: the user opens or pastes a picture, clicks two
// points on each axis and types their values, picks each curve's colour with a
// click, traces, and saves the curves as a calibration text, FRD, ZMA or CSV
// file on the frequency grid chosen. Every step can be undone.
#include "tracer/anychart/AnyChartJob.h"
#include "tracer/ui/TracerServices.h"

#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

class AnyChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;

class AnyChartWindow : public QDialog {
  Q_OBJECT
 public:
  // What the next click on the picture sets.
  // The last three edit the chosen curve by hand: a point dragged up or down, a
  // stretch swept over and erased, a stretch drawn anew with the mouse.
  enum class Click { None, XAxisFirst, XAxisSecond, YAxisFirst, YAxisSecond, Colour, DragPoint, Erase, Redraw };

  AnyChartWindow(const TracerServices& services, QWidget* parent = nullptr);

  bool OpenPicture(const std::string& path);
  void SetPicture(const QImage& picture, const std::string& name);
  // As the user's click on the picture at a point (picture pixels), the
  // pointer's moves with the button held, and its release.
  void ClickAt(QPointF point);
  void DragTo(QPointF point);
  void ReleaseAt(QPointF point);
  void StartClicks(Click click);
  bool Trace();
  bool SaveTo(const std::string& path);
  void Undo();

  const AnyChartJob& Job() const { return m_job; }
  Click NextClick() const { return m_click; }
  int CurveCount() const { return static_cast<int>(m_job.m_colours.size()); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What an undo brings back.
  struct Step {
    AxisCalibration m_calibration;
    int m_pointsSet = 0;
    std::vector<CurveColour> m_colours;
    std::vector<std::string> m_names;
    std::vector<TracedCurve> m_curves;
  };

  void BuildLayout();
  void Remember();
  void Restore(const Step& step);
  void ChoosePicture();
  void PastePicture();
  void ChooseAndSave();
  void SaveAxes();
  void LoadAxes();
  bool ReadValues(std::string& error);
  void ShowState();
  void Say(const QString& text);
  // The curve the hand edits go to: the one chosen in the list, else the first.
  std::size_t EditedCurve() const;
  void EditStroke(const std::vector<QPointF>& stroke);
  // The output's grid and phase as the controls say.
  void ReadOutputChoices();

  TracerServices m_services;
  AnyChartJob m_job;
  int m_pointsSet = 0;  // axis points clicked, in the order x1, x2, y1, y2
  Click m_click = Click::None;
  std::vector<Step> m_undo;
  std::string m_name;
  // A hand edit in progress: the curve as it was when the button went down,
  // the sample dragged, the stroke drawn so far (picture pixels).
  TracedCurve m_editStart;
  long m_dragged = -1;
  std::vector<QPointF> m_stroke;

  AnyChartView* m_view = nullptr;
  QScrollArea* m_scroll = nullptr;
  QLabel* m_status = nullptr;
  QLineEdit* m_values[4] = {};
  QCheckBox* m_logX = nullptr;
  QCheckBox* m_logY = nullptr;
  QListWidget* m_curveList = nullptr;
  QSpinBox* m_tolerance = nullptr;
  QComboBox* m_format = nullptr;
  QSpinBox* m_pointsPerOctave = nullptr;  // the grid's size, per octave or in all
  QComboBox* m_gridKind = nullptr;
  QCheckBox* m_minimumPhase = nullptr;
  QPushButton* m_undoButton = nullptr;
};
