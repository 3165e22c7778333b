#pragma once
// The mail server of the alarm mails and how to sign in to it: settings of
// the base key beside "SMTPHost".
#include <QString>

class TRfConfiguration;

enum TSmtpSecurity : int { ssNone = 0, ssStartTls = 1, ssTls = 2 };

inline constexpr char kSmtpHostKey[] = "SMTPHost";          // host or host:port
inline constexpr char kSmtpPortKey[] = "SMTPPort";          // integer, 25
inline constexpr char kSmtpSecurityKey[] = "SMTPSecurity";  // TSmtpSecurity; 1 when a user is set, else 0
inline constexpr char kSmtpUserKey[] = "SMTPUser";
inline constexpr char kSmtpPassKey[] = "SMTPPass";        // protected text
inline constexpr char kSmtpCAFileKey[] = "SMTPCAFile";    // extra trusted authorities (PEM)
inline constexpr char kSmtpTimeoutKey[] = "SMTPTimeout";  // seconds for each answer of the server
inline constexpr int kDefaultSmtpPort = 25;
inline constexpr int kDefaultSmtpStepSeconds = 30;

struct TSmtpSettings {
  QString host;                 // empty: no mail server
  int port = kDefaultSmtpPort;  // 0: "SMTPHost" does not read
  TSmtpSecurity security = ssNone;
  QString user;  // empty: no sign-in
  QString password;
  QString caFile;  // trusted besides the system's authorities
  int stepSeconds = kDefaultSmtpStepSeconds;
  int totalSeconds = 0;  // the whole exchange; 0: six steps

  QString Server() const;  // "host:port", for messages
};

// "host", "host:port" or "[v6]:port"; false (host empty) for a bad port.
bool SplitSmtpHost(const QString& text, QString& host, int& port);

// A port in "SMTPHost" wins over "SMTPPort", as that setting always allowed it.
TSmtpSettings ReadSmtpSettings(const TRfConfiguration& settings);
