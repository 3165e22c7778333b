#pragma once
// "Audit Trail": who changed which setting, when and from what to what, with
// filters, and whether the trail's chain still verifies.
#include <QFutureWatcher>

#include "desktop/ui/framebase.h"

class QDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

struct TAuditPageData;

class TframeAuditTrail : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeAuditTrail(QWidget* owner = nullptr);
  ~TframeAuditTrail() override;
  QString GetCaption() override;
  void Initialize() override;
  void Refresh(bool full) override;

  QCheckBox* chkbxFrom;
  QDateEdit* fldFrom;
  QCheckBox* chkbxTo;
  QDateEdit* fldTo;
  QLineEdit* fldKey;
  QPushButton* btnShow;
  QLabel* lbVerified;
  QTableWidget* lvEntries;

 private:
  void Load();
  void Show(const TAuditPageData& data);
  QFutureWatcher<TAuditPageData>* fWatcher;
};
