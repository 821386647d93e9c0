/*
 * Lets the user pick a microphone calibration file from a chosen folder and from example folders,
 * and previews the file's frequency response. The selection lives in the app's
 * MicrophoneCalibrations object and is read and written through Selected and SetSelected. FillList
 * rescans the folders and rebuilds the list, LoadPreview reads a curve into MicrophonePreview, and
 * RejectCurve rolls back when reading fails. m_filling makes row changes made by the code itself
 * skip the row-changed handler, and m_shownRow remembers the last curve that was actually read. A
 * file watcher, debounced by a timer, triggers FoldersChanged, which rebuilds the list while
 * keeping the choice.
 */
#include "app/MicrophoneDialog.h"

#include "app/FitToScreen.h"
#include "app/MicrophonePreview.h"
#include "app/PhonometricaApp.h"
#include "app/RadioList.h"
#include "common/CPrompt.h"
#include "common/ui/CFileChooser.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr double kPreviewFMin = 20.0;  // the preview's range
constexpr double kPreviewFMax = 20000.0;
constexpr int kFontPoints = 8;
constexpr int kListMinWidth = 200;
// Each folder change restarts a wait of this length, so the rescan runs only once 400 ms pass with
// no further change.
constexpr int kFolderSettleMs = 400;
}  // namespace

MicrophoneDialog::MicrophoneDialog(PhonometricaApp& app, CPrompt& prompt, CFileChooser& files, QWidget* parent)
    : QDialog(parent), m_app(app), m_prompt(prompt), m_files(files) {
  setWindowTitle(QStringLiteral("Microphone selection"));
  BuildControls();

  // The choice is cleared before the scan and cleared again if the scan finds no files; a row is
  // made current and previewed only when a selection is reported after the scan.
  SetSelected(-1);
  if (FillList() <= 0) SetSelected(-1);
  if (Selected() >= 0) {
    m_list->setCurrentRow(Selected());
    LoadPreview(Selected());
  }
  update();
}

void MicrophoneDialog::BuildControls() {
  QFont font = this->font();
  font.setPointSize(kFontPoints);
  setFont(font);
  // No button except OK is auto-default, so Enter applies the dialog even while another button has
  // the focus.
  auto* select = new QPushButton(QStringLiteral("C&hoose..."));
  select->setObjectName(QStringLiteral("chooseFolderButton"));
  select->setAutoDefault(false);
  select->setToolTip(QStringLiteral("Chooses the folder that holds the calibration files (.txt, .frd)"));
  m_dirBox = new QLineEdit;
  m_dirBox->setObjectName(QStringLiteral("folderBox"));
  // The folder changes only through the Choose button, which runs SelectDirectory.
  m_dirBox->setReadOnly(true);
  m_examplesLabel = new QLabel;
  m_examplesLabel->setObjectName(QStringLiteral("examplesFolder"));
  // Plain text keeps folder paths from being read as rich-text markup.
  m_examplesLabel->setTextFormat(Qt::PlainText);
  m_examplesLabel->setWordWrap(true);
  m_nameLabel = new QLabel;
  m_nameLabel->setObjectName(QStringLiteral("microphoneName"));
  m_nameLabel->setTextFormat(Qt::PlainText);
  m_list = new RadioList;
  m_list->setObjectName(QStringLiteral("microphoneList"));
  m_list->setMinimumWidth(kListMinWidth);
  auto* folderLabel = new QLabel(QStringLiteral("Calibration &folder"));
  folderLabel->setBuddy(select);
  auto* listLabel = new QLabel(QStringLiteral("&Microphones"));
  listLabel->setBuddy(m_list);

  auto* left = new QVBoxLayout;
  left->addWidget(folderLabel);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(m_dirBox, 1);
  folderRow->addWidget(select);
  left->addLayout(folderRow);
  left->addWidget(m_examplesLabel);
  left->addWidget(listLabel);
  left->addWidget(m_list, 1);
  left->addWidget(m_nameLabel);

  auto* group = new QGroupBox(QStringLiteral("Microphone frequency response"));
  group->setObjectName(QStringLiteral("previewGroup"));
  m_preview = new MicrophonePreview(m_app.m_painter.Palette(), group);
  m_preview->setObjectName(QStringLiteral("preview"));
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(4, 4, 4, 4);
  groupLayout->addWidget(m_preview, 1);

  auto* ok = new QPushButton(QStringLiteral("&OK, apply"));
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(group, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  setTabOrder(m_list, ok);
  setTabOrder(ok, cancel);
  setTabOrder(cancel, select);
  FitToScreen(*this);

  connect(select, &QPushButton::clicked, this, [this] { SelectDirectory(); });
  connect(ok, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { CancelSelection(); });
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rows made current by FillList and ShowRow arrive with m_filling set and are ignored, so only
    // the user's changes select a row and load its curve.
    if (m_filling) return;
    SetSelected(row);
    LoadPreview(row);
    update();
  });
  // A curve that fails CurveValid at paint time drops the selection but leaves m_shownRow as it
  // was.
  connect(m_preview, &MicrophonePreview::CurveRejected, this, [this] { SetSelected(-1); });
  m_watcher = new QFileSystemWatcher(this);
  // A file copied in appears empty first and is written after: the list is read
  // once the folder has been quiet a moment.
  m_settle = new QTimer(this);
  m_settle->setSingleShot(true);
  m_settle->setInterval(kFolderSettleMs);
  connect(m_settle, &QTimer::timeout, this, [this] { FoldersChanged(); });
  // Each directoryChanged restarts the single-shot timer, and qOverload picks the argument-free
  // start; five changes 100 ms apart give one FoldersChanged 400 ms after the last.
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
}

void MicrophoneDialog::WatchFolders() {
  // The old paths are dropped first, and only when there are any, so each rescan watches just the
  // current set of folders.
  if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
  QStringList folders;
  for (const std::string& folder : m_app.m_micro.ExampleFolders())
    folders << QString::fromStdString(folder);
  folders << QString::fromStdString(m_app.m_micro.Directory());
  for (const QString& folder : folders) {
    // Only existing folders are added; the user's folder is watched as well as the examples.
    if (QFileInfo(folder).isDir()) m_watcher->addPath(folder);
  }
}

void MicrophoneDialog::FoldersChanged() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // The chosen name and the previewed path are captured before FillList, because FillList clears
  // both the selection and m_shownRow.
  const int32_t chosen = Selected();
  const std::string name = chosen >= 0 && chosen < micro.Count() ? micro.Name(chosen) : std::string();
  const std::string shown = m_shownRow >= 0 && m_shownRow < micro.Count() ? micro.Path(m_shownRow) : std::string();
  FillList();
  // Rows may move after a rescan, so the shown row is found again by path and the choice by name;
  // if several rows share a name, the last one wins, and anything not found stays cleared.
  for (int32_t i = 0; i < micro.Count(); ++i) {
    if (micro.Path(i) == shown) m_shownRow = i;
    if (!name.empty() && micro.Name(i) == name) {
      SetSelected(i);
      ShowRow(i);
      m_nameLabel->setText(QString::fromUtf8(name.c_str()));
    }
  }
}

int32_t MicrophoneDialog::Selected() const { return m_app.m_micro.SelectedMicrophone(); }
void MicrophoneDialog::SetSelected(int32_t index) { m_app.m_micro.SetSelected(index); }

int32_t MicrophoneDialog::FillList() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // The selection is cleared before the scan; n is returned so the constructor can treat zero or
  // less as no files found.
  SetSelected(-1);
  const int32_t n = micro.ScanCalibrationFiles();
  m_shownRow = -1;  // the rows are new
  // m_filling covers clear and addItem, so the row changes they cause never reach the handler that
  // loads previews.
  m_filling = true;
  m_list->clear();
  for (int32_t i = 0; i < micro.Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromUtf8(micro.Name(i).c_str()));
    item->setData(Qt::UserRole, item->text());
    item->setToolTip(QString::fromUtf8(micro.Path(i).c_str()));
    m_list->addItem(item);
  }
  if (m_list->count() > 0) {
    m_dirBox->setText(QString::fromUtf8(micro.Directory().c_str()));
  } else {
    SetSelected(-1);
    m_dirBox->setText(QStringLiteral("Select a Directory"));
  }
  // A selection reported by the scan is made current and named while m_filling is still set, so no
  // preview is loaded here.
  if (Selected() >= 0) {
    m_list->setCurrentRow(Selected());
    m_nameLabel->setText(QString::fromUtf8(micro.Name(Selected()).c_str()));
  }
  m_filling = false;
  QString examples;
  for (const std::string& folder : micro.ExampleFolders()) {
    // Example folders other than the chosen directory are joined one per line; the label hides
    // when none remain, for example when the chosen directory is itself the example folder.
    if (folder != micro.Directory()) examples += (examples.isEmpty() ? "" : "\n") + QString::fromUtf8(folder.c_str());
  }
  m_examplesLabel->setText(examples.isEmpty() ? QString() : QStringLiteral("Examples listed too, from\n") + examples);
  m_examplesLabel->setVisible(!examples.isEmpty());
  // The watch list is rebuilt after every scan, so a newly chosen directory is covered.
  WatchFolders();
  return n;
}

void MicrophoneDialog::RejectCurve(const std::string& path) {
  m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(path).c_str(), "Phonometrica");
  // The list quietly goes back to the last row whose curve was read, and the selection goes with
  // it; when there is none, the name and the curve are cleared.
  ShowRow(m_shownRow);
  SetSelected(m_shownRow);
  if (m_shownRow < 0) {
    m_nameLabel->clear();
    m_preview->SetShowCurve(false);
  }
}

void MicrophoneDialog::ShowRow(int32_t row) {
  // setCurrentRow emits currentRowChanged, and m_filling stops the handler from selecting the row
  // and reading its curve again.
  m_filling = true;
  m_list->setCurrentRow(row);
  m_filling = false;
}

void MicrophoneDialog::LoadPreview(int32_t index) {
  MicrophoneCalibrations& micro = m_app.m_micro;
  // An out-of-range index, including -1, does nothing.
  if (index < 0 || index >= micro.Count()) return;
  // The array is filled for 20 Hz to 20 kHz, and SetCurve reads its first 1000 entries.
  double curve[MicrophonePreview::kCurvePoints];
  if (!micro.ReadCalibrationCurve(micro.Path(index).c_str(), kPreviewFMin, kPreviewFMax, curve)) {
    RejectCurve(micro.Path(index));
    return;
  }
  m_preview->SetCurve(curve);
  // What was assumed in reading the file is said once, when it is chosen.
  if (!micro.Warnings().empty()) {
    // All warnings are joined one per line into a single message.
    std::string text;
    for (const std::string& warning : micro.Warnings())
      text += (text.empty() ? "" : "\n") + warning;
    m_prompt.Message(text.c_str(), "Phonometrica", CPrompt::kWarning);
  }
  // The selection and m_shownRow change only after a successful read, which is what RejectCurve
  // relies on when it rolls back.
  SetSelected(index);
  m_shownRow = index;
  m_nameLabel->setText(QString::fromUtf8(micro.Name(index).c_str()));
  m_preview->SetShowCurve(true);
  m_preview->update();
}

void MicrophoneDialog::SelectDirectory() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  std::string folder;
  // If the chooser returns false, the folder and the list stay unchanged.
  if (!m_files.ChooseFolder(micro.Directory().c_str(), folder)) return;
  micro.ChooseDirectory(folder.c_str());
  FillList();
  update();
}

// The main window applies the chosen microphone (and stores it) once the dialog is accepted.
void MicrophoneDialog::Apply() { accept(); }

// Cancel forgets the choice; the close box leaves it as stored.
void MicrophoneDialog::CancelSelection() {
  // The choice in memory, the applied flag and the stored preference are all cleared before
  // rejecting.
  SetSelected(-1);
  m_app.m_micro.SetCalibrationApplied(false);
  m_app.m_prefs.SetString("", "MicroSelected");
  reject();
}

void MicrophoneDialog::closeEvent(QCloseEvent* event) {
  // The close box ends the dialog without touching the selection.
  event->accept();
  // QDialog's handler rejects the dialog, so the caller sees the same result as Cancel, but the
  // stored choice is kept.
  QDialog::closeEvent(event);
}
