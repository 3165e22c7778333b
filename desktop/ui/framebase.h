#pragma once
// Base class of every page of the desktop window. The window creates a page once,
// keeps it in its cache and switches pages through this contract:
// caption, initialisation, refresh, change check, submit.
#include <QString>
#include <QWidget>

class TStatusPanels;
class TfrmConfiguration;

class TframeBase : public QWidget {
  Q_OBJECT
 public:
  explicit TframeBase(QWidget* owner = nullptr);
  ~TframeBase() override;

  // The page contract, in its fixed order.
  virtual QString GetCaption();
  virtual void Initialize();
  virtual void Finalize();
  virtual bool CanHide();
  virtual bool Activate();
  virtual void Refresh(bool full);
  virtual bool SubmitChanges();
  // The logging service's state changed (CurrentServiceStatus): pages that show
  // its data mark it at once instead of waiting for their next refresh.
  virtual void ServiceStatusChanged() {}
  // Edits the operator made that are not stored yet.
  virtual bool HasUnsavedEdits() const { return fModified; }
  // Asks "Save / Discard / Cancel" when the page has unsaved edits. True when
  // the page may be left: saved, discarded, or nothing to ask.
  bool ResolveUnsavedEdits();
  // Drops the edits and shows the stored values again.
  virtual void DiscardEdits();

  bool Modified() const { return fModified; }
  // Going from true to false reloads the page (Refresh(false)) before the flag is stored.
  void SetModified(bool value);
  quint8 ReceiverType() const { return fReceiverType; }
  void SetReceiverType(quint8 value) { fReceiverType = value; }
  QString ItemName() const { return fItemName; }
  void SetItemName(const QString& value);

  // Writes into a panel of the window's status bar; silently nothing without one.
  void SetStatusText(int panel, const QString& text);
  TStatusPanels* StatusBar() const { return fStatusBar; }
  void SetStatusBar(TStatusPanels* bar) { fStatusBar = bar; }
  // The window hosting the page (nullptr for a page on its own).
  TfrmConfiguration* Desktop() const { return fDesktop; }
  void SetDesktop(TfrmConfiguration* desktop) { fDesktop = desktop; }

 protected:
  // Puts text into the window's caption strip, when the page has a window.
  void SetWindowCaption(const QString& text);

 private:
  TStatusPanels* fStatusBar = nullptr;  // not owned
  bool fModified = false;
  quint8 fReceiverType = 0;
  QString fItemName;
  TfrmConfiguration* fDesktop = nullptr;  // not owned
};
