#pragma once
// Keeps a second copy of the program from running for the same user. The first
// instance holds a lock file and listens on a local socket, both in the user's
// runtime folder (Folder()); a later start finds
// the lock held, asks the first instance to show itself and ends. A lock left by
// a crashed instance is taken over (the lock file records the owner's process).
#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

class TOneInstance : public QObject {
  Q_OBJECT
 public:
  // name: the guard's name, one per program and user (DefaultName()).
  explicit TOneInstance(const QString& name, QObject* parent = nullptr);
  ~TOneInstance() override;

  static QString DefaultName();
  // Where the lock file and the socket live: the user's runtime folder.
  static QString Folder();

  // True when this is the first instance (it now owns the guard); false when
  // another instance runs (which has been asked to show itself).
  bool Acquire();
  bool Owner() const { return fOwner; }
  // Why this copy runs without the guard (empty when guarded).
  QString Warning() const { return fWarning; }

 signals:
  // Another start asked this instance to show itself.
  void RaiseRequested();

 private:
  bool SignalPriorInstance();
  QString fName;
  QString fSocketPath;
  std::unique_ptr<QLockFile> fLock;
  QLocalServer* fServer = nullptr;
  bool fOwner = false;
  QString fWarning;
};
