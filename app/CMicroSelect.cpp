/*
 * A dialog for choosing a microphone calibration file. The list is filled from a folder, and a
 * row's curve is shown over 20 Hz to 20 kHz. The selection is not kept by the dialog: every read
 * and write goes to m_app.m_micro, so the rest of the application sees the choice as it is made.
 * OK stores the chosen name in the preferences under "MicroSelected". Cancel clears the selection,
 * that preference and the main window's calibration indicator. m_filling stops list signals fired
 * while the list is being rebuilt from changing that selection.
 */
#include "app/CMicroSelect.h"

#include "app/CMicroPreview.h"
#include "app/CPhonometApp.h"
#include "app/CPhonometDlg.h"
#include "app/CRadioListBox.h"
#include "app/DialogUnits.h"
#include "common/CPrompt.h"
#include "common/ui/CFileChooser.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Passed to ReadCalibrationCurve for every preview.
constexpr double kPreviewFMin = 20.0;  // the preview's range
constexpr double kPreviewFMax = 20000.0;
}  // namespace

CMicroSelect::CMicroSelect(CPhonometApp& app, CPrompt& prompt, CFileChooser& files, CPhonometDlg& mainWindow,
                           QWidget* parent)
    : QDialog(parent), m_app(app), m_prompt(prompt), m_files(files), m_mainWindow(mainWindow) {
  setWindowTitle(QStringLiteral("Microphone selection"));
  BuildControls();

  SetSelected(-1);
  // FillList clears the selection before scanning, so a row is chosen here only if the scan leaves
  // one selected.
  if (FillList() <= 0) SetSelected(-1);
  if (Selected() >= 0) {
    m_list->setCurrentRow(Selected());
    LoadPreview(Selected());
  }
  update();
}

void CMicroSelect::BuildControls() {
  UseDialogFont(this);
  setFixedSize(DluX(730), DluY(235));
  // Sets the object name to the id when given, then places the control in dialog units.
  auto place = [](QWidget* w, const char* id, int x, int y, int width, int height) {
    if (id != nullptr) w->setObjectName(QString::fromLatin1(id));
    w->setGeometry(DluRect(x, y, width, height));
  };
  place(new QLabel(QStringLiteral("Microphone Chart Directory"), this), nullptr, 8, 10, 160, 8);
  auto* select = new QPushButton(QStringLiteral("Select"), this);
  place(select, "1006", 122, 25, 45, 14);
  select->setToolTip(QStringLiteral("Chooses the folder that holds the calibration files (.txt, .frd)"));
  m_dirBox = new QLineEdit(this);
  place(m_dirBox, "1044", 7, 25, 112, 14);
  m_nameLabel = new QLabel(this);
  place(m_nameLabel, "1007", 7, 44, 160, 11);
  m_nameLabel->setTextFormat(Qt::PlainText);
  m_list = new CRadioListBox(this);
  place(m_list, "1005", 7, 55, 160, 175);
  auto* group = new QGroupBox(QStringLiteral("Microphone Frequency Response"), this);
  place(group, "1003", 175, 5, 550, 204);
  m_preview = new CMicroPreview(m_app.m_painter.Palette(), this);
  place(m_preview, "1001", 180, 16, 540, 188);
  auto* ok = new QPushButton(QStringLiteral("OK, Apply"), this);
  place(ok, "1", 203, 214, 88, 16);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  place(cancel, "2", 619, 214, 88, 16);
  cancel->setAutoDefault(false);
  // Lowered so the preview drawn inside the group box stays above it.
  group->lower();

  connect(select, &QPushButton::clicked, this, [this] { SelectDirectory(); });
  connect(ok, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { CancelSelection(); });
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // During FillList the clearing and adding of rows fire this signal; the guard keeps those from
    // loading previews or changing the selection.
    if (m_filling) return;
    SetSelected(row);
    LoadPreview(row);
    update();
  });
  // A curve the preview refuses also clears the selection.
  connect(m_preview, &CMicroPreview::CurveRejected, this, [this] { SetSelected(-1); });
}

int32_t CMicroSelect::Selected() const { return m_app.m_micro.SelectedMicrophone(); }
void CMicroSelect::SetSelected(int32_t index) { m_app.m_micro.SetSelected(index); }

// Rebuilds the list from a scan of the calibration folder and returns the scan's result, not the
// list's row count. The constructor treats a result of 0 or less as nothing to select.
int32_t CMicroSelect::FillList() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // Cleared before the scan, so a stale index never points into a new list.
  SetSelected(-1);
  const int32_t n = micro.ScanCalibrationFiles();
  m_filling = true;
  m_list->clear();
  for (int32_t i = 0; i < micro.Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromUtf8(micro.Name(i).c_str()));
    // The row keeps its own text as data.
    item->setData(Qt::UserRole, item->text());
    m_list->addItem(item);
  }
  if (m_list->count() > 0) {
    m_dirBox->setText(QString::fromUtf8(micro.Directory().c_str()));
  } else {
    SetSelected(-1);
    m_dirBox->setText(QStringLiteral("Select a Directory"));
  }
  // Shows the selection only if one is still set once the list has been built.
  if (Selected() >= 0) {
    m_list->setCurrentRow(Selected());
    m_nameLabel->setText(QString::fromUtf8(micro.Name(Selected()).c_str()));
  }
  m_filling = false;
  return n;
}

// Shows the file's error text, then clears the selection and hides the curve, so a bad file is
// never left selected.
void CMicroSelect::RejectCurve(const std::string& path) {
  m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(path).c_str(), "Phonometrica");
  SetSelected(-1);
  m_preview->SetShowCurve(false);
}

void CMicroSelect::LoadPreview(int32_t index) {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // Out-of-range indexes, -1 included, do nothing.
  if (index < 0 || index >= micro.Count()) return;
  // Filled by ReadCalibrationCurve and handed to the preview.
  double curve[CMicroPreview::kCurvePoints];
  if (!micro.ReadCalibrationCurve(micro.Path(index).c_str(), kPreviewFMin, kPreviewFMax, curve)) {
    RejectCurve(micro.Path(index));
    return;
  }
  m_preview->SetCurve(curve);
  // What was assumed in reading the file is said once, when it is chosen.
  if (!micro.Warnings().empty()) {
    // Joins the warnings with newlines: "a" and "b" give "a\nb".
    std::string text;
    for (const std::string& warning : micro.Warnings())
      text += (text.empty() ? "" : "\n") + warning;
    m_prompt.Message(text.c_str(), "Phonometrica", CPrompt::kWarning);
  }
  // Selected only after the file has been read, so a file that fails never becomes the selection.
  SetSelected(index);
  m_nameLabel->setText(QString::fromUtf8(micro.Name(index).c_str()));
  m_preview->SetShowCurve(true);
  m_preview->update();
}

void CMicroSelect::SelectDirectory() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  std::string folder;
  // Does nothing if the folder choice is cancelled. Otherwise the list is rebuilt, which clears
  // the selection.
  if (!m_files.ChooseFolder(micro.Directory().c_str(), folder)) return;
  micro.ChooseDirectory(folder.c_str());
  FillList();
  update();
}

void CMicroSelect::Apply() {
  const int32_t selected = Selected();
  // Saved only for an index inside the list. With no selection the preference keeps its old value.
  if (selected >= 0 && selected < m_app.m_micro.Count())
    m_app.m_prefs.SetString(m_app.m_micro.Name(selected).c_str(), "MicroSelected");
  accept();
}

void CMicroSelect::CancelSelection() {
  // Unlike the close box, Cancel clears the selection, the indicator and the stored name.
  SetSelected(-1);
  m_mainWindow.SetCalibrationIndicator(false);
  m_app.m_prefs.SetString("", "MicroSelected");
  reject();
}

// Accepts the close without running CancelSelection, so the selection and the preferences stay as
// they were.
void CMicroSelect::closeEvent(QCloseEvent* event) {
  // The close box ends the dialog without touching the selection.
  event->accept();
  QDialog::closeEvent(event);
}
