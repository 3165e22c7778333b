#pragma once
// Checks the archive account (user, domain, password) against the archive's
// host before the operator saves it. On this platform there is no Windows
// logon: when the archive folder names an SMB share ("\\host\share\..." or
// "smb://host/share/...") the check logs on to that share; otherwise it
// checks the account of this machine through PAM.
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

  // "smb://host[:port]/share/" for a folder naming an SMB share, else empty.
  static QString ShareUrl(const QString& archivePath);

 private:
  bool LogonShare(const QString& url, const QString& user, const QString& domain, const QString& password);
  bool LogonLocal(const QString& user, const QString& domain, const QString& password);

  QString fArchivePath;
  quintptr fLogonToken = 0;
  qint32 fLastLogonError = 0;
};
