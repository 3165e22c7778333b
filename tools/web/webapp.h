#pragma once
// What sondel-web answers, apart from sockets: login and sessions, the pages,
// the static files and the JSON API. The server hands each request here; tests
// and the benchmark call Answer directly too.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include "websessions.h"
#include "websettings.h"
#include "webusers.h"

class TSiteMonitor;
class TArchiveSource;
class TReportMaker;

struct TWebRequest {
  QByteArray method;  // "GET", "POST", ...
  QString path;
  QUrlQuery query;
  QByteArray cookie;  // the Cookie header
  QByteArray body;
  QString remote;  // the client's address
};

struct TWebReply {
  int status = 200;
  QByteArray type;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
};

class TWebApp {
 public:
  TWebApp(const TWebSettings& settings, const TWebUsers& users, TSiteMonitor* site, TArchiveSource* archive = nullptr);

  void SetSecure(bool secure) { fSecure = secure; }
  void SetReportMaker(TReportMaker* reports) { fReports = reports; }
  TWebReply Answer(const TWebRequest& request, qint64 nowMs);
  TWebSessions& Sessions() { return fSessions; }

 private:
  TWebReply Login(const TWebRequest& request, qint64 nowMs);
  TWebReply Logout(const TWebRequest& request);
  TWebReply Api(const TWebRequest& request, qint64 nowMs);
  TWebReply TransmitterApi(const TWebRequest& request, const QStringList& parts);
  TWebReply ArchiveApi(const TWebRequest& request, const QStringList& parts);
  QByteArray SessionToken(const TWebRequest& request) const;

  TWebUsers fUsers;
  TWebSessions fSessions;
  TLoginLimiter fLimiter;
  TSiteMonitor* fSite;
  TArchiveSource* fArchive;
  TReportMaker* fReports = nullptr;
  bool fSecure = false;
};

// Replies shared by the parts of the API.
TWebReply JsonReply(const QByteArray& json, int status = 200);
TWebReply ErrorReply(int status, const QString& message);
// A file of the front end (":/web/..."), or 404.
TWebReply StaticReply(const QString& name);
