#pragma once
// What sondel-web answers, apart from sockets: login and sessions, the pages,
// the static files and the JSON API. The server hands each request here; tests
// and the benchmark call Answer directly too.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <functional>

#include "tools/web/websessions.h"
#include "tools/web/websettings.h"
#include "tools/web/webusers.h"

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

// An answer given at once, or slow work (data files, the archive, the report
// program) that gives it later. The work holds copies of what it needs and
// touches nothing the server's thread owns (sessions, the site's readings,
// the settings store), so it may run on any thread.
struct TWebAnswer {
  TWebAnswer(TWebReply r) : reply(std::move(r)) {}  // NOLINT: an answer at once
  explicit TWebAnswer(std::function<TWebReply()> w) : work(std::move(w)) {}
  TWebReply reply;
  std::function<TWebReply()> work;
};

class TWebApp {
 public:
  TWebApp(const TWebSettings& settings, const TWebUsers& users, TSiteMonitor* site, TArchiveSource* archive = nullptr);

  void SetSecure(bool secure) { fSecure = secure; }
  void SetReportMaker(TReportMaker* reports) { fReports = reports; }
  // On the server's thread; any work it gives is for a worker thread.
  TWebAnswer Handle(const TWebRequest& request, qint64 nowMs);
  // Handle with the work done at once (tests, benchmark).
  TWebReply Answer(const TWebRequest& request, qint64 nowMs);
  TWebSessions& Sessions() { return fSessions; }

 private:
  TWebReply Login(const TWebRequest& request, qint64 nowMs);
  TWebReply Logout(const TWebRequest& request);
  TWebAnswer Api(const TWebRequest& request, qint64 nowMs);
  TWebAnswer TransmitterApi(const TWebRequest& request, const QStringList& parts);
  TWebAnswer ArchiveApi(const TWebRequest& request, const QStringList& parts);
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
