/*
 * Builds and runs the logging configuration page. The start and stop buttons drive the logging
 * service through gTcpClient, and three folder fields plus a move/copy choice mirror values held
 * in gSondelSettings. Refresh copies the stored settings into the controls unless fEdited marks
 * operator edits not yet submitted; typing, the Browse buttons and the radio buttons set that
 * flag. fldDataPathChange and btnTestPathClick set fSettingsValid, which SubmitChanges checks
 * before it writes anything. SubmitChanges stores the rate, the archive mode and the archive and
 * logfile folders, then hands the data folder to ChangeDataFolder, which copies the active data
 * files first and refuses while logging runs.
 */
#include "desktop/ui/pages/framelogging.h"

#include "desktop/ui/pages/activefiles.h"
#include "desktop/ui/pages/localdisk.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/messagedlg.h"
#include "platform/daynumber.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A function-local static, so a chooser installed by SetFolderChooser replaces the default for
// every instance of the page until it is replaced again. The default opens the directory dialog
// starting at the root of the drive that holds the executable.
std::function<QString(QWidget*, const QString&)>& FolderChooser() {
  static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* parent, const QString& title) {
    // Rooted at the drive of the program, as the platform's browser was.
    const QString root = QDir(QCoreApplication::applicationDirPath()).rootPath();
    return QFileDialog::getExistingDirectory(parent, title, root);
  };
  return chooser;
}

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// The text is red and wraps; the object name lets the label be found by name.
QLabel* ErrorLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(p);
  label->setWordWrap(true);
  return label;
}

// Draws the tool-button icons at 20 by 20 pixels on a transparent background: a green
// right-pointing triangle for start and a red square for stop.
QIcon Glyph(bool start) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(start ? QColor(0x30, 0xa0, 0x40) : QColor(0xc0, 0x30, 0x30));
  if (start)
    p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(17, 10), QPointF(5, 17)}));
  else
    p.drawRect(QRectF(4, 4, 12, 12));
  return QIcon(pixmap);
}

// Compares character for character; ChangeDataFolder passes canonical paths, so links and relative
// parts are already resolved.
bool SamePath(const QString& a, const QString& b) { return a == b; }
}  // namespace

// Installing an empty function makes ChooseFolder return an empty string, which every Browse
// handler treats as cancelled.
void TframeLogging::SetFolderChooser(std::function<QString(QWidget*, const QString&)> chooser) {
  FolderChooser() = std::move(chooser);
}

TframeLogging::TframeLogging(QWidget* owner) : TframeBase(owner) {
  setObjectName(QStringLiteral("frameLogging"));
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  spdbtnStart = new QToolButton(panel);
  spdbtnStart->setObjectName(QStringLiteral("spdbtnStart"));
  spdbtnStart->setToolTip(QStringLiteral("Start Logger"));
  spdbtnStart->setIcon(Glyph(true));
  spdbtnStop = new QToolButton(panel);
  spdbtnStop->setObjectName(QStringLiteral("spdbtnStop"));
  spdbtnStop->setToolTip(QStringLiteral("Stop Logger"));
  spdbtnStop->setIcon(Glyph(false));
  // Stop starts disabled; Refresh then sets both buttons from the service's logging state.
  spdbtnStop->setEnabled(false);
  spdbtnStatus = new QToolButton(panel);
  spdbtnStatus->setObjectName(QStringLiteral("spdbtnStatus"));
  spdbtnStatus->setToolTip(QStringLiteral("Get Logger Status"));
  // The status button and the file-rate combo stay hidden, but the combo is still read and written
  // by HasUnsavedEdits, Refresh and SubmitChanges.
  spdbtnStatus->hide();
  for (QToolButton* b : {spdbtnStart, spdbtnStop}) {
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
  }
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->addWidget(spdbtnStart);
  panelLayout->addWidget(spdbtnStop);
  panelLayout->addWidget(spdbtnStatus);

  fldDataPath = new QLineEdit(this);
  fldDataPath->setObjectName(QStringLiteral("fldDataPath"));
  btnBrowseSavePath = new QPushButton(QStringLiteral("Browse"), this);
  btnBrowseSavePath->setObjectName(QStringLiteral("btnBrowseSavePath"));
  lblDataPathError = ErrorLabel("lblDataPathError", this);
  fldArchivePath = new QLineEdit(this);
  fldArchivePath->setObjectName(QStringLiteral("fldArchivePath"));
  btnBrowseArchivePath = new QPushButton(QStringLiteral("Browse"), this);
  btnBrowseArchivePath->setObjectName(QStringLiteral("btnBrowseArchivePath"));
  btnTestPath = new QPushButton(QStringLiteral("Test"), this);
  btnTestPath->setObjectName(QStringLiteral("btnTestPath"));
  lblArchivePathError = ErrorLabel("lblArchivePathError", this);
  auto* moveCopy = new QLabel(QStringLiteral("Move or Copy data files to archive.  Select 'Copy' if you want copies "
                                             "of the data files to remain on the local storage."),
                              this);
  moveCopy->setWordWrap(true);
  rbMove = new QRadioButton(QStringLiteral("Move"), this);
  rbMove->setObjectName(QStringLiteral("rbMove"));
  rbCopy = new QRadioButton(QStringLiteral("Copy"), this);
  rbCopy->setObjectName(QStringLiteral("rbCopy"));
  // The group makes Move and Copy exclusive; Refresh checks one of them from the stored setting.
  auto* group = new QButtonGroup(this);
  group->addButton(rbMove);
  group->addButton(rbCopy);
  btnAuthentication = new QPushButton(QStringLiteral("Authentication"), this);
  btnAuthentication->setObjectName(QStringLiteral("btnAuthentication"));
  fldLogfilePath = new QLineEdit(this);
  fldLogfilePath->setObjectName(QStringLiteral("fldLogfilePath"));
  btnBrowseLogfilePath = new QPushButton(QStringLiteral("Browse"), this);
  btnBrowseLogfilePath->setObjectName(QStringLiteral("btnBrowseLogfilePath"));
  cbxFileRate = new QComboBox(this);
  cbxFileRate->setObjectName(QStringLiteral("cbxFileRate"));
  cbxFileRate->addItems({QStringLiteral("Day"), QStringLiteral("Hour")});
  cbxFileRate->hide();

  // Three columns, with column 0 stretching. The archive row spreads edit, Browse and Test across
  // the three columns, while the other folder rows span their edit over two columns.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 10);
  int row = 0;
  grid->addWidget(Heading(QStringLiteral("Logging Service Control"), this), row++, 0, 1, 3);
  auto* control = new QHBoxLayout;
  control->addWidget(panel);
  control->addWidget(new QLabel(QStringLiteral("Use these to control the logging service running state."), this), 1);
  grid->addLayout(control, row++, 0, 1, 3);
  grid->addWidget(Line(this), row++, 0, 1, 3);
  grid->addWidget(Heading(QStringLiteral("Local Data Save Directory"), this), row++, 0, 1, 3);
  grid->addWidget(fldDataPath, row, 0, 1, 2);
  grid->addWidget(btnBrowseSavePath, row++, 2);
  grid->addWidget(lblDataPathError, row++, 0, 1, 3);
  grid->addWidget(Line(this), row++, 0, 1, 3);
  grid->addWidget(Heading(QStringLiteral("Shared Data Archive Directory"), this), row++, 0, 1, 3);
  grid->addWidget(fldArchivePath, row, 0);
  grid->addWidget(btnBrowseArchivePath, row, 1);
  grid->addWidget(btnTestPath, row++, 2);
  grid->addWidget(lblArchivePathError, row++, 0, 1, 3);
  grid->addWidget(moveCopy, row++, 0, 1, 3);
  auto* choice = new QHBoxLayout;
  choice->addWidget(rbMove);
  choice->addWidget(rbCopy);
  choice->addStretch(1);
  choice->addWidget(btnAuthentication);
  grid->addLayout(choice, row++, 0, 1, 3);
  grid->addWidget(Line(this), row++, 0, 1, 3);
  grid->addWidget(Heading(QStringLiteral("Logfile Directory"), this), row++, 0, 1, 3);
  grid->addWidget(fldLogfilePath, row, 0, 1, 2);
  grid->addWidget(btnBrowseLogfilePath, row++, 2);
  // The empty row after the last one takes the leftover height, so the sections stay packed at the
  // top.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(0, 1);

  connect(spdbtnStart, &QToolButton::clicked, this, &TframeLogging::spdbtnStartClick);
  connect(spdbtnStop, &QToolButton::clicked, this, &TframeLogging::spdbtnStopClick);
  // Connected to textChanged, so the check also runs when Refresh or Browse set the text, not only
  // when the operator types.
  connect(fldDataPath, &QLineEdit::textChanged, this, &TframeLogging::fldDataPathChange);
  connect(fldArchivePath, &QLineEdit::textChanged, this, &TframeLogging::fldArchivePathChange);
  connect(fldLogfilePath, &QLineEdit::textChanged, this, &TframeLogging::fldArchivePathChange);
  // textEdited fires only for typing, not for setText, so Refresh reloading the fields does not
  // mark the page as edited.
  for (QLineEdit* e : {fldDataPath, fldArchivePath, fldLogfilePath})
    connect(e, &QLineEdit::textEdited, this, [this] { fEdited = true; });
  for (QRadioButton* r : {rbMove, rbCopy}) connect(r, &QRadioButton::clicked, this, [this] { fEdited = true; });
  connect(btnTestPath, &QPushButton::clicked, this, &TframeLogging::btnTestPathClick);
  connect(btnAuthentication, &QPushButton::clicked, this, &TframeLogging::btnAuthenticationClick);
  // The data folder goes through SetDataPathChecked, which tests the directory before taking it;
  // the archive and logfile folders below are taken as chosen. Those handlers set fEdited
  // themselves because setText does not emit textEdited.
  connect(btnBrowseSavePath, &QPushButton::clicked, this, [this] {
    const QString folder = ChooseFolder();
    if (!folder.isEmpty()) SetDataPathChecked(folder);
  });
  connect(btnBrowseArchivePath, &QPushButton::clicked, this, [this] {
    const QString folder = ChooseFolder();
    if (folder.isEmpty()) return;
    fldArchivePath->setText(folder);
    fEdited = true;
  });
  connect(btnBrowseLogfilePath, &QPushButton::clicked, this, [this] {
    const QString folder = ChooseFolder();
    if (folder.isEmpty()) return;
    fldLogfilePath->setText(folder);
    fEdited = true;
  });
}

QString TframeLogging::GetCaption() { return QStringLiteral("Data Log Configuration"); }

QString TframeLogging::ChooseFolder() {
  return FolderChooser() ? FolderChooser()(this, QStringLiteral("Select Directory for data files.")) : QString();
}

// The flags are reset before Refresh, so with fEdited false every field is reloaded from the
// stored settings.
void TframeLogging::Initialize() {
  TframeBase::Initialize();
  fRunning = false;
  fSettingsValid = true;
  fArchiveEdited = false;
  fEdited = false;
  Refresh(false);
}

// Compares each control with its stored setting, so a field typed back to its stored value no
// longer counts as unsaved. The radio test compares Move being checked with the stored mode being
// aaMove.
bool TframeLogging::HasUnsavedEdits() const {
  return Modified() || fldDataPath->text() != gSondelSettings->DocsPath() ||
         fldArchivePath->text() != gSondelSettings->ArchivePath() ||
         fldLogfilePath->text() != gSondelSettings->LogsPath() ||
         cbxFileRate->currentIndex() != gSondelSettings->LogChangeRate() ||
         rbMove->isChecked() != (gSondelSettings->ArchiveMoveOrCopy() == aaMove);
}

void TframeLogging::DiscardEdits() {
  fEdited = false;
  TframeBase::DiscardEdits();
  Refresh(false);
}

// The buttons follow the service state on every call, even while edits are pending. The data
// folder and its Browse button lock while logging runs, matching ChangeDataFolder, which refuses a
// change then.
void TframeLogging::Refresh(bool full) {
  TframeBase::Refresh(full);
  fRunning = gTcpClient->IsLogging();
  spdbtnStop->setEnabled(fRunning);
  spdbtnStart->setEnabled(!fRunning);
  fldDataPath->setEnabled(!fRunning);
  btnBrowseSavePath->setEnabled(!fRunning);
  // Edits not yet submitted stay: reloading would throw away what the operator typed.
  if (fEdited) return;
  fldDataPath->setText(gSondelSettings->DocsPath());
  cbxFileRate->setCurrentIndex(gSondelSettings->LogChangeRate());
  fldArchivePath->setText(gSondelSettings->ArchivePath());
  fldLogfilePath->setText(gSondelSettings->LogsPath());
  if (gSondelSettings->ArchiveMoveOrCopy() == aaMove)
    rbMove->setChecked(true);
  else
    rbCopy->setChecked(true);
}

void TframeLogging::spdbtnStartClick() {
  // The error shown is the client's LastState; Refresh then reads the state back whether or not
  // the start succeeded.
  if (!gTcpClient->StartLogging()) MessageDlg(gTcpClient->LastState, mtError, QMessageBox::Ok);
  Refresh(false);
}

void TframeLogging::spdbtnStopClick() {
  gTcpClient->StopLogging();
  Refresh(false);
}

// Only a fixed local drive makes the settings valid. Unknown and rootless kinds also mark them
// invalid but show no text, and any other kind shows the message.
void TframeLogging::fldDataPathChange() {
  const TDriveKind kind = DriveKindOf(fldDataPath->text());
  fSettingsValid = kind == dkFixed;
  lblDataPathError->setText(kind == dkFixed || kind == dkUnknown || kind == dkNoRoot
                                ? QString()
                                : QStringLiteral("Data collection must be to a local fixed disk."));
}

// Any change enables Test again, so the new folder can be checked.
void TframeLogging::fldArchivePathChange() {
  fArchiveEdited = true;
  btnTestPath->setEnabled(true);
}

// The service tests the folder and fSettingsValid takes its answer, so a failed test blocks
// SubmitChanges until a later test or a data-path change passes. Status slot 2 reports the
// outcome.
void TframeLogging::btnTestPathClick() {
  fSettingsValid = gTcpClient->TestArchivePath(fldArchivePath->text());
  if (fSettingsValid) {
    lblArchivePathError->clear();
    SetStatusText(2, QStringLiteral("Archive Folder Passed"));
    return;
  }
  // A refusal of the folder and a service that never answered read differently.
  QStringList version;
  // If the version request is answered, the service is up and the failure is one of access;
  // otherwise the folder was never tested.
  if (gTcpClient->GetVersion(version, gTcpClient->GetServiceIP()))
    lblArchivePathError->setText(
        QStringLiteral("Data collector service has insufficient access rights to work in this directory"));
  else
    lblArchivePathError->setText(QStringLiteral("Could not reach the logging service at %1: the folder was not tested.")
                                     .arg(gTcpClient->GetServiceIP()));
  SetStatusText(2, QStringLiteral("Archive Folder Failed"));
}

// TestDirectory fills reasons, and they are listed in the error dialog; after a refusal the field
// and fEdited stay as they were.
void TframeLogging::SetDataPathChecked(const QString& folder) {
  QString reasons;
  if (TestDirectory(folder, reasons)) {
    fldDataPath->setText(folder);
    fEdited = true;
  } else {
    MessageDlg(QStringLiteral("Cannot change to selected directory because:\r\n") + reasons, mtError, QMessageBox::Ok);
  }
}

void TframeLogging::btnAuthenticationClick() {
  TfrmPDCAuth dialog(this);
  // The archive path comes from the field as typed, not from the stored setting; the account
  // fields are filled from the stored values.
  dialog.SetArchivePath(fldArchivePath->text());
  dialog.fldUserId->setText(gSondelSettings->ArchiveUserId());
  dialog.fldUserPass->setText(gSondelSettings->ArchiveUserPass());
  dialog.fldUserDomain->setText(gSondelSettings->ArchiveUserDomain());
  // A password the store refuses is reported and the dialog comes back with
  // everything as typed; nothing of the account is stored then.
  while (dialog.exec() == QDialog::Accepted) {
    // The password is stored first. If the store refuses it, the id and domain are not stored
    // either and the loop opens the dialog again. Cancelling at any pass leaves the loop with the
    // stored account unchanged.
    if (!gSondelSettings->SetArchiveUserPass(dialog.fldUserPass->text())) {
      MessageDlg(QStringLiteral("The archive password was not saved: the settings store refused it.\r\n"
                                "It may hold up to 178 characters of Western European (Windows-1252) text."),
                 mtError, QMessageBox::Ok);
      SetStatusText(2, QStringLiteral("Password Not Saved"));
      continue;
    }
    gSondelSettings->SetArchiveUserId(dialog.fldUserId->text());
    gSondelSettings->SetArchiveUserDomain(dialog.fldUserDomain->text());
    break;
  }
}

// Empty text is stored without a prompt. The store runs even when creation was declined or failed,
// so a folder that does not exist can still be saved.
void TframeLogging::StoreFolder(const QString& text, const std::function<void(const QString&)>& store) {
  if (!text.isEmpty() && !QFileInfo(text).isDir()) {
    if (MessageDlg(QStringLiteral("Directory '") + text + QStringLiteral("' does not exist.  Create it now?"),
                   mtConfirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !QDir().mkpath(text))
      MessageDlg(QStringLiteral("Could not create '") + text + QStringLiteral("'!"), mtError, QMessageBox::Ok);
  }
  store(text);
}

bool TframeLogging::ChangeDataFolder(const QString& text) {
  if (!text.isEmpty() && !QFileInfo(text).isDir()) {
    if (MessageDlg(QStringLiteral("Directory '") + text + QStringLiteral("' does not exist.  Create it now?"),
                   mtConfirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !QDir().mkpath(text))
      MessageDlg(QStringLiteral("Could not create '") + text + QStringLiteral("'!"), mtError, QMessageBox::Ok);
  }
  // After the offer to create it, this refuses an empty path, a running logger or a folder that
  // still does not exist; SubmitChanges then puts the stored path back in the field.
  if (text.isEmpty() || fRunning || !QFileInfo(text).isDir()) return false;
  MessageDlg(QStringLiteral("Active data files will be copied to the new location."), mtInformation, QMessageBox::Ok);
  // Copies, each compared with its original, before the switch: a failed copy
  // leaves the old folder in use and its files where they are.
  const QString old = gSondelSettings->DocsPath();
  // The files to carry over are those ActiveDataFiles reports for the old folder at the current
  // time.
  const QStringList files = ActiveDataFiles(old, Now());
  QStringList failures;
  // When both paths resolve to the same folder, the copy is skipped and only the setting is
  // rewritten. canonicalPath is empty for a folder that does not exist, so a missing old folder
  // never counts as the same.
  if (!SamePath(QDir(old).canonicalPath(), QDir(text).canonicalPath()) &&
      !CopyActiveDataFiles(old, text, files, failures)) {
    MessageDlg(QStringLiteral("These active data files could not be copied; the data folder was not changed:\r\n") +
                   failures.join(QStringLiteral("\r\n")),
               mtError, QMessageBox::Ok);
    return false;
  }
  gSondelSettings->SetDocsPath(text);
  return true;
}

// Returns true only when the data folder changed. If the data path equals the stored one, result
// stays false even though the other settings were written, and status slot 2 is set only on the
// data-folder branch.
bool TframeLogging::SubmitChanges() {
  if (!fSettingsValid) {
    MessageDlg(QStringLiteral("Cannot save changes.  There is an error in your settings"), mtWarning, QMessageBox::Ok);
    return false;
  }
  bool result = false;
  gSondelSettings->SetLogChangeRate(cbxFileRate->currentIndex());
  // If neither radio button is checked, the stored mode is left as it was.
  if (rbMove->isChecked()) gSondelSettings->SetArchiveMoveOrCopy(aaMove);
  if (rbCopy->isChecked()) gSondelSettings->SetArchiveMoveOrCopy(aaCopy);
  if (fldArchivePath->text() != gSondelSettings->ArchivePath())
    StoreFolder(fldArchivePath->text(), [](const QString& t) { gSondelSettings->SetArchivePath(t); });
  if (fldLogfilePath->text() != gSondelSettings->LogsPath())
    StoreFolder(fldLogfilePath->text(), [](const QString& t) { gSondelSettings->SetLogsPath(t); });
  if (fldDataPath->text() != gSondelSettings->DocsPath()) {
    if (ChangeDataFolder(fldDataPath->text())) {
      SetStatusText(2, QStringLiteral("Settings Saved"));
      result = true;
    } else {
      SetStatusText(2, QStringLiteral("Directory Not Changed"));
      // Resetting the field makes the page show the folder that is still in use.
      fldDataPath->setText(gSondelSettings->DocsPath());
    }
  }
  // Cleared so the next Refresh reloads every field from the stored settings, including any that
  // the stores above changed.
  fEdited = false;
  return result;
}
