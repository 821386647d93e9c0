#pragma once
// The analysis window's measurements as a table: visibility, colour, an
// editable name, the calibration applied (as recorded, none, or a microphone
// of the calibration folder) and a remove button per row. It owns the
// measurements.
#include "app/analysis/AnalysisMeasurement.h"

#include <QTableWidget>

#include <string>
#include <vector>

class QComboBox;

class MeasurementList : public QTableWidget {
  Q_OBJECT
 public:
  explicit MeasurementList(QWidget* parent = nullptr);

  // A new row in the next free colour; returns its id.
  int Add(const QString& name);
  AnalysisMeasurement* Find(int id);
  void Remove(int id);
  std::vector<AnalysisMeasurement>& Items() { return m_items; }
  // The measurement of the current row, or the first one.
  AnalysisMeasurement* Selected();
  // The ids of every selected row, in the list's order.
  std::vector<int> SelectedIds() const;
  // Rows selected by id (the first one current).
  void Select(const std::vector<int>& ids);
  void ShowState(int id);
  void SetColour(int id, const QColor& colour);
  void SetVisible(int id, bool visible);
  // Every row removed.
  void Clear();
  // The calibration folder's microphones each row offers.
  void SetMicrophones(std::vector<std::string> names);
  // The row's calibration as the measurement now holds it.
  void ShowCalibration(int id);

 signals:
  void Changed();  // visibility, colour, name or the set of rows
  void Removed(int id);
  // The user chose where a measurement's calibration comes from (microphone: a Chosen one's name).
  void CalibrationChosen(int id, RecordingCalibration::ESource source, const QString& microphone);

 private:
  int RowOf(int id) const;
  QColor FreeColour() const;
  void OnItemChanged(QTableWidgetItem* item);
  QComboBox* CalibrationBox(int row) const;
  void FillCalibration(QComboBox& box, const AnalysisMeasurement& m) const;

  std::vector<AnalysisMeasurement> m_items;
  int m_nextId = 1;
  std::vector<std::string> m_microphones;
};
