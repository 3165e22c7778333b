#pragma once
// What sondel-web reads from the machine store: where its users live, its
// limits and its TLS files. Read once at start on the main thread.
#include <QString>

struct TWebSettings {
  static inline const QString kUsersFileKey = QStringLiteral("WebUsersFile");
  static inline const QString kCertificateKey = QStringLiteral("WebCertificate");
  static inline const QString kPrivateKeyKey = QStringLiteral("WebPrivateKey");
  static inline const QString kMaxSessionsKey = QStringLiteral("WebMaxSessions");
  static inline const QString kMaxConnectionsKey = QStringLiteral("WebMaxConnections");
  static inline const QString kSessionHoursKey = QStringLiteral("WebSessionHours");
  static inline const QString kRefreshSecondsKey = QStringLiteral("WebRefreshSeconds");
  static inline const QString kDatabaseKey = QStringLiteral("WebArchiveDatabase");
  static inline const QString kWorkThreadsKey = QStringLiteral("WebWorkThreads");
  static inline const QString kMaxWorkRequestsKey = QStringLiteral("WebMaxWorkRequests");

  QString usersFile;    // default: web-users beside the machine hives
  QString certificate;  // PEM; with privateKey, served over TLS
  QString privateKey;
  QString database;  // libpq URL of the archive; --db takes precedence
  int maxSessions = 64;
  int maxConnections = 32;
  int sessionHours = 12;
  int refreshSeconds = 3;  // how often the site is asked
  // Slow answers (charts, CSV, reports) are made on this many threads beside
  // the server's; at most maxWorkRequests are under way or waiting for one,
  // further ones are answered "busy" at once.
  int workThreads = 2;
  int maxWorkRequests = 8;

  // From gSondelSettings; limits out of range keep their defaults.
  static TWebSettings Read();
  static QString DefaultUsersFile();
};
