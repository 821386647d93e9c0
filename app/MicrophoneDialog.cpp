#include "app/MicrophoneDialog.h"

#include "app/FitToScreen.h"
#include "app/MainWindow.h"
#include "app/MicrophonePreview.h"
#include "app/PhonometricaApp.h"
#include "app/RadioList.h"
#include "common/CPrompt.h"
#include "common/ui/CFileChooser.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr double kPreviewFMin = 20.0;  // the preview's range
constexpr double kPreviewFMax = 20000.0;
constexpr int kFontPoints = 8;
constexpr int kListMinWidth = 200;
}  // namespace

MicrophoneDialog::MicrophoneDialog(PhonometricaApp& app, CPrompt& prompt, CFileChooser& files, MainWindow& mainWindow,
                                   QWidget* parent)
    : QDialog(parent), m_app(app), m_prompt(prompt), m_files(files), m_mainWindow(mainWindow) {
  setWindowTitle(QStringLiteral("Microphone selection"));
  BuildControls();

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
  auto* select = new QPushButton(QStringLiteral("C&hoose..."));
  select->setObjectName(QStringLiteral("chooseFolderButton"));
  select->setAutoDefault(false);
  select->setToolTip(QStringLiteral("Chooses the folder that holds the calibration files (.txt, .frd)"));
  m_dirBox = new QLineEdit;
  m_dirBox->setObjectName(QStringLiteral("folderBox"));
  m_dirBox->setReadOnly(true);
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
    if (m_filling) return;
    SetSelected(row);
    LoadPreview(row);
    update();
  });
  connect(m_preview, &MicrophonePreview::CurveRejected, this, [this] { SetSelected(-1); });
}

int32_t MicrophoneDialog::Selected() const { return m_app.m_micro.SelectedMicrophone(); }
void MicrophoneDialog::SetSelected(int32_t index) { m_app.m_micro.SetSelected(index); }

int32_t MicrophoneDialog::FillList() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  SetSelected(-1);
  const int32_t n = micro.ScanCalibrationFiles();
  m_filling = true;
  m_list->clear();
  for (int32_t i = 0; i < micro.Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromUtf8(micro.Name(i).c_str()));
    item->setData(Qt::UserRole, item->text());
    m_list->addItem(item);
  }
  if (m_list->count() > 0) {
    m_dirBox->setText(QString::fromUtf8(micro.Directory().c_str()));
  } else {
    SetSelected(-1);
    m_dirBox->setText(QStringLiteral("Select a Directory"));
  }
  if (Selected() >= 0) {
    m_list->setCurrentRow(Selected());
    m_nameLabel->setText(QString::fromUtf8(micro.Name(Selected()).c_str()));
  }
  m_filling = false;
  return n;
}

void MicrophoneDialog::RejectCurve(const std::string& path) {
  m_prompt.Message(MicrophoneCalibrations::InvalidCurveText(path).c_str(), "Phonometrica");
  SetSelected(-1);
  m_preview->SetShowCurve(false);
}

void MicrophoneDialog::LoadPreview(int32_t index) {
  MicrophoneCalibrations& micro = m_app.m_micro;
  if (index < 0 || index >= micro.Count()) return;
  double curve[MicrophonePreview::kCurvePoints];
  if (!micro.ReadCalibrationCurve(micro.Path(index).c_str(), kPreviewFMin, kPreviewFMax, curve)) {
    RejectCurve(micro.Path(index));
    return;
  }
  m_preview->SetCurve(curve);
  // What was assumed in reading the file is said once, when it is chosen.
  if (!micro.Warnings().empty()) {
    std::string text;
    for (const std::string& warning : micro.Warnings())
      text += (text.empty() ? "" : "\n") + warning;
    m_prompt.Message(text.c_str(), "Phonometrica", CPrompt::kWarning);
  }
  SetSelected(index);
  m_nameLabel->setText(QString::fromUtf8(micro.Name(index).c_str()));
  m_preview->SetShowCurve(true);
  m_preview->update();
}

void MicrophoneDialog::SelectDirectory() {
  MicrophoneCalibrations& micro = m_app.m_micro;
  std::string folder;
  if (!m_files.ChooseFolder(micro.Directory().c_str(), folder)) return;
  micro.ChooseDirectory(folder.c_str());
  FillList();
  update();
}

void MicrophoneDialog::Apply() {
  const int32_t selected = Selected();
  if (selected >= 0 && selected < m_app.m_micro.Count())
    m_app.m_prefs.SetString(m_app.m_micro.Name(selected).c_str(), "MicroSelected");
  accept();
}

void MicrophoneDialog::CancelSelection() {
  SetSelected(-1);
  m_mainWindow.SetCalibrationIndicator(false);
  m_app.m_prefs.SetString("", "MicroSelected");
  reject();
}

void MicrophoneDialog::closeEvent(QCloseEvent* event) {
  // The close box ends the dialog without touching the selection.
  event->accept();
  QDialog::closeEvent(event);
}
