#pragma once
// "Data Log Configuration": starts and stops logging, and sets the data,
// archive and log-file folders with their checks, and the archive account.
#include "desktop/ui/framebase.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TframeLogging : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeLogging(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  bool HasUnsavedEdits() const override;
  void DiscardEdits() override;
  void Refresh(bool full) override;
  bool SubmitChanges() override;

  void SetDataPathChecked(const QString& folder);
  bool Running() const { return fRunning; }
  bool SettingsValid() const { return fSettingsValid; }
  // Edits not yet submitted: the periodic refresh leaves the controls alone.
  bool Edited() const { return fEdited; }
  // The folder chooser of the Browse buttons (tests replace it); empty: cancelled.
  static void SetFolderChooser(std::function<QString(QWidget*, const QString& title)> chooser);

  void spdbtnStartClick();
  void spdbtnStopClick();
  void btnTestPathClick();
  void btnAuthenticationClick();

  QToolButton* spdbtnStart;
  QToolButton* spdbtnStop;
  QToolButton* spdbtnStatus;
  QLineEdit* fldDataPath;
  QPushButton* btnBrowseSavePath;
  QLabel* lblDataPathError;
  QLineEdit* fldArchivePath;
  QPushButton* btnBrowseArchivePath;
  QPushButton* btnTestPath;
  QLabel* lblArchivePathError;
  QRadioButton* rbMove;
  QRadioButton* rbCopy;
  QPushButton* btnAuthentication;
  QLineEdit* fldLogfilePath;
  QPushButton* btnBrowseLogfilePath;
  QComboBox* cbxFileRate;

 private:
  void fldDataPathChange();
  void fldArchivePathChange();
  QString ChooseFolder();
  // Stores folder text in the setting, asking to create a missing folder first.
  void StoreFolder(const QString& text, const std::function<void(const QString&)>& store);
  bool ChangeDataFolder(const QString& text);

  bool fRunning = false;
  bool fSettingsValid = true;
  bool fArchiveEdited = false;
  bool fEdited = false;
};
