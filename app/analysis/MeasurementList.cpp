/*
 * Keeps the analysis window's measurements in m_items and shows each as one table row. A row is
 * tied to its measurement by the id stored in its show item under kIdRole, not by position, so
 * RowOf scans the rows to find one. Every lambda a row's widgets connect captures that id, never a
 * row number, so it stays correct after rows above it are removed. Changes made in code block the
 * table's signals and emit Changed once. User edits reach OnItemChanged, and a calibration choice
 * is only passed on through CalibrationChosen.
 */
#include "app/analysis/MeasurementList.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {
// Column order; kColumns, the last enumerator, is the column count given to the table.
enum EColumn { kShow, kColour, kName, kCalibration, kRemove, kColumns };
using ESource = RecordingCalibration::ESource;
// The role on the show item that holds the measurement's id.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kCalibrationWidth = 150;
// Distinct on white, the first eight told apart also by people with a red-green weakness.
const QColor kPalette[] = {QColor(0, 90, 200),  QColor(220, 50, 32), QColor(0, 150, 70),  QColor(150, 60, 180),
                           QColor(230, 130, 0), QColor(0, 160, 180), QColor(120, 80, 30), QColor(220, 60, 150),
                           QColor(90, 90, 90),  QColor(150, 150, 0)};

// The colour button shows its colour through a style sheet, not a palette.
QString ColourStyle(const QColor& c) { return QString("background-color: %1; border: 1px solid gray;").arg(c.name()); }
}  // namespace

MeasurementList::MeasurementList(QWidget* parent) : QTableWidget(0, kColumns, parent) {
  setHorizontalHeaderLabels({"", "", "Name", "Calibration", ""});
  horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(kShow, QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(kColour, QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(kRemove, QHeaderView::ResizeToContents);
  // Wide enough for "none: <name> not found"; the user can widen it.
  horizontalHeader()->setSectionResizeMode(kCalibration, QHeaderView::Interactive);
  setColumnWidth(kCalibration, kCalibrationWidth);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows at once: they can be averaged.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(this, &QTableWidget::itemChanged, this, &MeasurementList::OnItemChanged);
  // The current row also raises Changed, so views that follow the selected measurement update.
  connect(this, &QTableWidget::currentCellChanged, this, [this] { emit Changed(); });
}

// Returns the first palette colour no measurement uses. Once all ten are taken it cycles by count:
// with 12 items already listed it returns kPalette[2].
QColor MeasurementList::FreeColour() const {
  for (const QColor& c : kPalette) {
    if (std::none_of(m_items.begin(), m_items.end(), [&](const AnalysisMeasurement& m) { return m.m_colour == c; }))
      return c;
  }
  return kPalette[m_items.size() % std::size(kPalette)];
}

int MeasurementList::Add(const QString& name) {
  AnalysisMeasurement m;
  // Ids only increase, so an id is never reused after Remove, and a stale id simply finds nothing.
  m.m_id = m_nextId++;
  m.m_name = name;
  m.m_colour = FreeColour();
  m_items.push_back(m);
  const int id = m.m_id;

  // Blocks itemChanged while the row is filled, so OnItemChanged sees none of the setup; Changed
  // is emitted once after unblock.
  QSignalBlocker block(this);
  const int row = rowCount();
  insertRow(row);
  auto* show = new QTableWidgetItem;
  show->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  show->setCheckState(Qt::Checked);
  show->setData(kIdRole, id);
  setItem(row, kShow, show);
  auto* colour = new QPushButton;
  colour->setFixedSize(22, 16);
  colour->setStyleSheet(ColourStyle(m.m_colour));
  colour->setToolTip("Colour of this curve");
  connect(colour, &QPushButton::clicked, this, [this, id] {
    // Looked up again at click time: the measurement may have been removed while the button still
    // existed.
    const AnalysisMeasurement* found = Find(id);
    if (found == nullptr) return;
    const QColor chosen = QColorDialog::getColor(found->m_colour, this, "Curve colour");
    if (chosen.isValid()) SetColour(id, chosen);
  });
  setCellWidget(row, kColour, colour);
  setItem(row, kName, new QTableWidgetItem(name));
  auto* calibration = new QComboBox;
  calibration->setToolTip("Calibration applied to this recording");
  // activated fires only on a user's choice, not on FillCalibration's setCurrentIndex. The
  // microphone's name is sent only for a Chosen entry.
  connect(calibration, &QComboBox::activated, this, [this, id, calibration](int index) {
    const auto source = static_cast<ESource>(calibration->itemData(index).toInt());
    emit CalibrationChosen(id, source, source == ESource::Chosen ? calibration->itemText(index) : QString());
  });
  setCellWidget(row, kCalibration, calibration);
  auto* remove = new QToolButton;
  remove->setText(QString::fromUtf8("\u2715"));
  remove->setToolTip("Remove this measurement");
  connect(remove, &QToolButton::clicked, this, [this, id] { Remove(id); });
  setCellWidget(row, kRemove, remove);
  // The first row added becomes current, so Selected has a row to follow.
  if (currentRow() < 0) setCurrentCell(row, kName);
  ShowState(id);
  ShowCalibration(id);
  block.unblock();
  emit Changed();
  return id;
}

int MeasurementList::RowOf(int id) const {
  for (int row = 0; row < rowCount(); ++row) {
    if (item(row, kShow) != nullptr && item(row, kShow)->data(kIdRole).toInt() == id) return row;
  }
  return -1;
}

AnalysisMeasurement* MeasurementList::Find(int id) {
  const auto it = std::find_if(m_items.begin(), m_items.end(), [id](const auto& m) { return m.m_id == id; });
  return it == m_items.end() ? nullptr : &*it;
}

// removeRow deletes the row's widgets with it. Removed and Changed are emitted even when the id
// was not listed.
void MeasurementList::Remove(int id) {
  const int row = RowOf(id);
  if (row >= 0) removeRow(row);
  m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [id](const auto& m) { return m.m_id == id; }),
                m_items.end());
  emit Removed(id);
  emit Changed();
}

// Falls back to the first item only when no row is current; it is null when the list is empty.
AnalysisMeasurement* MeasurementList::Selected() {
  const int row = currentRow();
  if (row >= 0 && item(row, kShow) != nullptr) return Find(item(row, kShow)->data(kIdRole).toInt());
  return m_items.empty() ? nullptr : &m_items.front();
}

std::vector<int> MeasurementList::SelectedIds() const {
  std::vector<int> ids;
  for (int row = 0; row < rowCount(); ++row) {
    if (item(row, kShow) != nullptr && selectionModel()->isRowSelected(row, QModelIndex()))
      ids.push_back(item(row, kShow)->data(kIdRole).toInt());
  }
  return ids;
}

// Ids with no row are skipped, and the first one found becomes current before any row is added to
// the selection.
void MeasurementList::Select(const std::vector<int>& ids) {
  clearSelection();
  bool first = true;
  for (const int id : ids) {
    const int row = RowOf(id);
    if (row < 0) continue;
    if (first) setCurrentCell(row, kName);
    first = false;
    selectionModel()->select(model()->index(row, kName), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void MeasurementList::ShowState(int id) {
  const AnalysisMeasurement* m = Find(id);
  const int row = RowOf(id);
  if (m == nullptr || row < 0) return;
  QSignalBlocker block(this);
  QTableWidgetItem* name = item(row, kName);
  switch (m->m_state) {
    case AnalysisMeasurement::EState::Working:
      name->setToolTip("Being analysed...");
      break;
    case AnalysisMeasurement::EState::Ready:
      name->setToolTip(m->m_averageNote.isEmpty() ? m->m_name : m->m_name + ": " + m->m_averageNote);
      break;
    case AnalysisMeasurement::EState::Failed:
      name->setToolTip(m->m_error);
      break;
  }
  // A failed measurement's name turns red, and its tooltip gives the error.
  name->setForeground(m->m_state == AnalysisMeasurement::EState::Failed ? QColor(200, 0, 0) : QColor(Qt::black));
}

QComboBox* MeasurementList::CalibrationBox(int row) const {
  return qobject_cast<QComboBox*>(cellWidget(row, kCalibration));
}

// "As recorded", "None", the folder's microphones, and the measurement's own
// chosen one when the folder does not hold it (a project from elsewhere).
void MeasurementList::FillCalibration(QComboBox& box, const AnalysisMeasurement& m) const {
  const RecordingCalibration& c = m.m_calibration;
  QSignalBlocker block(&box);
  box.clear();
  // Index 0 is always the recorded source and index 1 is None; the folder's microphones follow.
  // While the measurement is Working, the first entry reads "...".
  const QString recorded = QString::fromStdString(c.m_source == ESource::Recorded ? c.Describe() : "As recorded");
  box.addItem(m.m_state == AnalysisMeasurement::EState::Working ? QString("...") : recorded,
              static_cast<int>(ESource::Recorded));
  box.addItem("None", static_cast<int>(ESource::None));
  for (const std::string& name : m_microphones)
    box.addItem(QString::fromStdString(name), static_cast<int>(ESource::Chosen));
  // Recorded and Chosen start at index 0; Chosen is then looked up by name.
  int current = static_cast<int>(c.m_source == ESource::None ? 1 : 0);
  if (c.m_source == ESource::Chosen) {
    // MatchFixedString compares without regard to case.
    current = box.findText(QString::fromStdString(c.m_microphone), Qt::MatchFixedString);
    if (current < 0) {
      // A chosen microphone missing from the folder is appended, so the box still shows what is
      // applied.
      box.addItem(QString::fromStdString(c.m_microphone), static_cast<int>(ESource::Chosen));
      current = box.count() - 1;
    }
  }
  box.setCurrentIndex(current);
  // A calibration problem replaces the description in the tooltip.
  box.setToolTip(QString::fromStdString(c.m_problem.empty() ? "Calibration applied: " + c.Describe() : c.m_problem));
}

void MeasurementList::ShowCalibration(int id) {
  const AnalysisMeasurement* m = Find(id);
  const int row = RowOf(id);
  if (m != nullptr && row >= 0 && CalibrationBox(row) != nullptr) FillCalibration(*CalibrationBox(row), *m);
}

void MeasurementList::SetMicrophones(std::vector<std::string> names) {
  m_microphones = std::move(names);
  // Every row's box is refilled, so each offers the new folder's names.
  for (const AnalysisMeasurement& m : m_items)
    ShowCalibration(m.m_id);
}

void MeasurementList::SetVisible(int id, bool visible) {
  const int row = RowOf(id);
  // Signals are not blocked here, so OnItemChanged updates m_visible and emits Changed.
  if (row >= 0) item(row, kShow)->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

void MeasurementList::Clear() {
  // Removing the front item each time emits Removed and Changed for every measurement.
  while (!m_items.empty())
    Remove(m_items.front().m_id);
}

void MeasurementList::SetColour(int id, const QColor& colour) {
  AnalysisMeasurement* m = Find(id);
  const int row = RowOf(id);
  if (m == nullptr || row < 0) return;
  m->m_colour = colour;
  cellWidget(row, kColour)->setStyleSheet(ColourStyle(colour));
  emit Changed();
}

void MeasurementList::OnItemChanged(QTableWidgetItem* changed) {
  const int row = changed->row();
  if (item(row, kShow) == nullptr) return;
  AnalysisMeasurement* m = Find(item(row, kShow)->data(kIdRole).toInt());
  if (m == nullptr) return;
  // The show column sets visibility, and the name column renames after trimming.
  if (changed->column() == kShow) m->m_visible = changed->checkState() == Qt::Checked;
  if (changed->column() == kName) {
    const QString text = changed->text().trimmed();
    if (text.isEmpty()) {
      QSignalBlocker block(this);
      // An empty or blank name is put back under a signal block, and neither m_name nor Changed is
      // touched.
      changed->setText(m->m_name);  // a curve keeps a name for its legend
      return;
    }
    m->m_name = text;
  }
  emit Changed();
}
