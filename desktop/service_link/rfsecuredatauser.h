#pragma once
// Checks the archive account (user, domain, password) against the archive's
// host before the operator saves it. On this platform there is no Windows
// logon: when the archive folder names an SMB share ("\\host\share\..." or
// "smb://host/share/...") the check logs on to that share; otherwise it
// checks the account of this machine through PAM (service "sondel"). Only
// root may check another local account's password there: for anyone else
// the check says so and leaves the real test to the service, which writes
// the archive folder as its own account when it moves files.
// A share logon runs on the share thread (sharethread.h) whatever thread asks:
// from elsewhere the caller waits for its turn there.
#include <QString>

class TRfSecureDataUser {
 public:
  TRfSecureDataUser() = default;
  ~TRfSecureDataUser() { Logoff(); }
  TRfSecureDataUser(const TRfSecureDataUser&) = delete;
  TRfSecureDataUser& operator=(const TRfSecureDataUser&) = delete;

  // The archive folder whose host the account is checked against.
  void SetArchivePath(const QString& path) { fArchivePath = path; }
  bool Logon(const QString& user, const QString& domain, const QString& password);
  // True when a logon was held (and is now given up).
  bool Logoff();

  // Non-zero while logged on.
  quintptr LogonToken() const { return fLogonToken; }
  // errno of a failed share logon, the PAM result code of a failed local one.
  qint32 LastLogonError() const { return fLastLogonError; }
  // Why the last logon could not be tried at all, for the operator: an
  // account or password holding a zero or control character, or a local
  // account this user may not check. Empty when the logon was tried.
  QString LastLogonMessage() const { return fLastLogonMessage; }

  // "smb://host[:port]/share/" for a folder naming an SMB share, else empty.
  static QString ShareUrl(const QString& archivePath);

 private:
  bool LogonShare(const QString& url, const QString& user, const QString& domain, const QString& password);
  bool LogonLocal(const QString& user, const QString& domain, const QString& password);

  QString fArchivePath;
  quintptr fLogonToken = 0;
  qint32 fLastLogonError = 0;
  QString fLastLogonMessage;
};
