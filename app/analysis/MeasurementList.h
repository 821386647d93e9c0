#pragma once
// The analysis window's measurements as a table: visibility, colour, an
// editable name and a remove button per row. It owns the measurements.
#include "app/analysis/AnalysisMeasurement.h"

#include <QTableWidget>

#include <vector>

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
  void ShowState(int id);
  void SetColour(int id, const QColor& colour);

 signals:
  void Changed();  // visibility, colour, name or the set of rows
  void Removed(int id);

 private:
  int RowOf(int id) const;
  QColor FreeColour() const;
  void OnItemChanged(QTableWidgetItem* item);

  std::vector<AnalysisMeasurement> m_items;
  int m_nextId = 1;
};
