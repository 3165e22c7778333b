/*
 * Routes each HTTP request. Static files and the login page need no session. Everything else needs
 * a session cookie that fSessions resolves to a user, and then goes to a page file, logout, or the
 * read-only JSON API. Handle returns a TWebAnswer holding either a finished reply or a work
 * closure; Answer runs the closure at once. The chart, CSV and report closures capture only
 * copies, and the settings store is read before the closure, so ReadSeriesFiles can run elsewhere.
 * Failed logins are rate-limited per remote address and written to the audit trail.
 */
#include "platform/auditlog.h"
#include "tools/web/webapp.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "tools/web/archivesource.h"
#include "tools/web/reportmaker.h"
#include "tools/web/sitehistory.h"
#include "tools/web/sitemonitor.h"
#include "tools/web/webjson.h"

namespace {
// Matches by name suffix; any other name is served as octet-stream.
QByteArray TypeOf(const QString& name) {
  static const QPair<const char*, const char*> kTypes[] = {{".html", "text/html; charset=utf-8"},
                                                           {".js", "text/javascript; charset=utf-8"},
                                                           {".css", "text/css; charset=utf-8"},
                                                           {".svg", "image/svg+xml"},
                                                           {".png", "image/png"},
                                                           {".txt", "text/plain; charset=utf-8"}};
  for (const auto& t : kTypes)
    if (name.endsWith(QLatin1String(t.first))) return t.second;
  return "application/octet-stream";
}

// 303 makes the browser follow with a GET, also after the POSTs of login and logout.
TWebReply Redirect(const QByteArray& to) {
  TWebReply r;
  r.status = 303;
  r.headers << qMakePair(QByteArray("Location"), to);
  return r;
}

// The login page with a message in its place (texts of our own, escaped).
TWebReply LoginPage(int status, const QString& message) {
  // The headers are replaced, so the no-cache from StaticReply becomes no-store.
  TWebReply r = StaticReply(QStringLiteral("login.html"));
  r.status = status;
  r.body.replace("<!--message-->", message.toHtmlEscaped().toUtf8());
  r.headers = {qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"))};
  return r;
}

// Form fields of an application/x-www-form-urlencoded body.
QUrlQuery FormFields(const QByteArray& body) {
  // "+" becomes a space before decoding, since QUrlQuery keeps it literal; a real plus arrives as
  // %2B and survives.
  QByteArray text = body;
  text.replace('+', ' ');  // form encoding writes spaces as "+"
  return QUrlQuery(QString::fromUtf8(text));
}

QString FormValue(const QUrlQuery& form, const QString& key) { return form.queryItemValue(key, QUrl::FullyDecoded); }

// Where to go after logging in: a path of this site only.
QByteArray LocalTarget(const QString& next) {
  // Only a path with a single leading slash and these characters passes: "/transmitter?serial=12"
  // stays. "//host/x" would name another host, and it and anything else go to "/".
  static const QRegularExpression kPath(QStringLiteral("^/[A-Za-z0-9/_.?=&%-]*$"));
  if (next.startsWith(QLatin1String("//")) || !kPath.match(next).hasMatch()) return "/";
  return next.toUtf8();
}

// These pages are served only behind the login, with no-store.
const QPair<const char*, const char*> kPages[] = {
    {"/", "index.html"}, {"/transmitter", "transmitter.html"}, {"/archive", "archive.html"}};
}  // namespace

TWebReply JsonReply(const QByteArray& json, int status) {
  TWebReply r;
  r.status = status;
  r.type = "application/json";
  r.body = json;
  r.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"));
  return r;
}

TWebReply ErrorReply(int status, const QString& message) {
  return JsonReply(Compact(QJsonObject{{QStringLiteral("error"), message}}), status);
}

TWebReply StaticReply(const QString& name) {
  // The name is checked before the file is opened, because open runs only when the match succeeds;
  // a failure on either gives a 404.
  static const QRegularExpression kName(
      QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*(/[A-Za-z0-9_-][A-Za-z0-9_.-]*)*$"));
  QFile f(QStringLiteral(":/web/") + name);
  // No segment starts with a dot: nothing climbs out of the front end's folder.
  if (!kName.match(name).hasMatch() || !f.open(QIODevice::ReadOnly))
    return ErrorReply(404, QStringLiteral("not found"));
  TWebReply r;
  r.type = TypeOf(name);
  r.body = f.readAll();
  r.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache"));
  return r;
}

// Session lifetime is in ms: 8 hours gives 28,800,000.
TWebApp::TWebApp(const TWebSettings& settings, const TWebUsers& users, TSiteMonitor* site, TArchiveSource* archive)
    : fUsers(users),
      fSessions(settings.maxSessions, qint64(settings.sessionHours) * 3600 * 1000),
      fSite(site),
      fArchive(archive) {}

// Cookies are split on ";" and trimmed, and the first one with the session name wins; otherwise
// the token is empty.
QByteArray TWebApp::SessionToken(const TWebRequest& request) const {
  for (const QByteArray& part : request.cookie.split(';')) {
    const QByteArray p = part.trimmed();
    const QByteArray prefix = QByteArray(TWebSessions::kCookieName) + '=';
    if (p.startsWith(prefix)) return p.mid(prefix.size());
  }
  return {};
}

TWebReply TWebApp::Answer(const TWebRequest& request, qint64 nowMs) {
  TWebAnswer a = Handle(request, nowMs);
  return a.work ? a.work() : a.reply;
}

TWebAnswer TWebApp::Handle(const TWebRequest& request, qint64 nowMs) {
  const QString& path = request.path;
  // HEAD is handled like GET.
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (path.startsWith(QLatin1String("/static/"))) {  // scripts, styles, the licences: no data in them
    if (!get) return ErrorReply(405, QStringLiteral("method not allowed"));
    // mid(8) drops "/static/".
    return StaticReply(path.mid(8));
  }
  if (path == QLatin1String("/login")) {
    if (request.method == "POST") return Login(request, nowMs);
    if (!get) return ErrorReply(405, QStringLiteral("method not allowed"));
    return LoginPage(200, {});
  }
  // No user means no session, or one fSessions does not accept. API calls get 401 JSON. Pages
  // redirect with path and query percent-encoded as next, which Login reads back through
  // LocalTarget.
  const QString user = fSessions.User(SessionToken(request), nowMs);
  if (user.isEmpty()) {
    if (path.startsWith(QLatin1String("/api/"))) return ErrorReply(401, QStringLiteral("login required"));
    const QString target = request.query.isEmpty() ? path : path + QLatin1Char('?') + request.query.toString();
    return Redirect("/login?next=" + QUrl::toPercentEncoding(target));
  }
  if (path == QLatin1String("/logout")) return Logout(request);
  if (path.startsWith(QLatin1String("/api/"))) {
    if (!get) return ErrorReply(405, QStringLiteral("the API only reads"));
    return Api(request, nowMs);
  }
  for (const auto& page : kPages)
    if (path == QLatin1String(page.first)) {
      if (!get) return ErrorReply(405, QStringLiteral("method not allowed"));
      TWebReply r = StaticReply(QString::fromLatin1(page.second));
      // Replaces the no-cache from StaticReply.
      r.headers = {qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"))};  // behind the login
      return r;
    }
  return ErrorReply(404, QStringLiteral("not found"));
}

TWebReply TWebApp::Login(const TWebRequest& request, qint64 nowMs) {
  // The limiter is asked before the password is checked, so a blocked address gets 429 even with
  // the right password.
  if (!fLimiter.Allowed(request.remote, nowMs))
    return LoginPage(429, QStringLiteral("Too many failed logins. Try again in a minute."));
  const QUrlQuery form = FormFields(request.body);
  const QString user = FormValue(form, QStringLiteral("user"));
  const QByteArray password = FormValue(form, QStringLiteral("password")).toUtf8();
  if (!fUsers.Verify(user, password)) {
    fLimiter.Failed(request.remote, nowMs);
    TAuditEntry failed;
    failed.event = QStringLiteral("sign-in");
    // The key keeps at most 64 characters of the user name. An audit write that fails is only
    // logged, and the reply stays the same.
    failed.key = user.left(64);
    failed.detail = QStringLiteral("failed sign-in to the web pages from %1").arg(request.remote);
    QString why;
    if (!AppendAudit({failed}, &why)) qWarning("audit trail: failed sign-in not recorded: %s", qPrintable(why));
    return LoginPage(401, QStringLiteral("Wrong user name or password."));
  }
  fLimiter.Succeeded(request.remote);
  const QByteArray token = fSessions.Open(user, nowMs);
  // An empty token means no session could be opened, which is answered with 503.
  if (token.isEmpty()) return LoginPage(503, QStringLiteral("Too many people are logged in. Try again later."));
  TWebReply r = Redirect(LocalTarget(request.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded)));
  QByteArray cookie = QByteArray(TWebSessions::kCookieName) + '=' + token + "; Path=/; HttpOnly; SameSite=Strict";
  // Secure is added only when fSecure is set.
  if (fSecure) cookie += "; Secure";
  r.headers << qMakePair(QByteArray("Set-Cookie"), cookie);
  return r;
}

TWebReply TWebApp::Logout(const TWebRequest& request) {
  // Logout works only as a POST; the cookie is cleared with Max-Age=0.
  if (request.method != "POST") return ErrorReply(405, QStringLiteral("log out with POST"));
  fSessions.Close(SessionToken(request));
  TWebReply r = Redirect("/login");
  r.headers << qMakePair(QByteArray("Set-Cookie"),
                         QByteArray(TWebSessions::kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
  return r;
}

TWebAnswer TWebApp::Api(const TWebRequest& request, qint64 nowMs) {
  // mid(5) drops "/api/": "/api/transmitters/123/chart" gives transmitters, 123, chart.
  const QStringList parts = request.path.mid(5).split(QLatin1Char('/'));
  if (parts.size() == 1 && parts[0] == QLatin1String("site")) return JsonReply(Compact(fSite->SiteJson(nowMs)));
  if (parts.size() == 1 && parts[0] == QLatin1String("receivers"))
    return JsonReply(Compact(fSite->ReceiversJson(nowMs)));
  if (parts.size() == 3 && parts[0] == QLatin1String("transmitters")) return TransmitterApi(request, parts);
  if (parts.size() >= 2 && parts[0] == QLatin1String("archive")) return ArchiveApi(request, parts);
  return ErrorReply(404, QStringLiteral("no such API"));
}

TWebAnswer TWebApp::TransmitterApi(const TWebRequest& request, const QStringList& parts) {
  bool ok = false;
  // A serial that is not a number, or is unknown to the monitor, gives 404, and the message quotes
  // at most 16 characters of it.
  const quint32 serial = parts[1].toUInt(&ok);
  TSiteTransmitter tx;
  if (!ok || !fSite->FindTransmitter(serial, tx))
    return ErrorReply(404, QStringLiteral("no transmitter %1 at this site").arg(parts[1].left(16)));
  const QString what = parts[2];
  if (what == QLatin1String("report")) {
    if (!fReports) return ErrorReply(404, QStringLiteral("reports are not available"));
    TReportMaker* reports = fReports;
    const QUrlQuery query = request.query;
    // The closure holds the pointer, tx and query by value.
    return TWebAnswer([reports, tx, query] { return reports->Report(tx, query); });
  }
  if (what != QLatin1String("chart") && what != QLatin1String("csv"))
    return ErrorReply(404, QStringLiteral("no such API"));
  TWebRange range;
  QString error;
  // The range is parsed against Now(); a bad range gives 400 with ParseRange's message.
  if (!ParseRange(request.query, Now(), range, &error)) return ErrorReply(400, error);
  // The settings are read here, before the deferred work, as SiteSeriesFiles requires.
  const TSiteSeriesFiles files = SiteSeriesFiles(tx.receiver, range);
  const bool chart = what == QLatin1String("chart");
  return TWebAnswer([files, tx, serial, range, chart]() -> TWebReply {
    TTransmitterSeries series;
    QString error;
    if (!ReadSeriesFiles(files, serial, range, series, &error)) return ErrorReply(500, error);
    // When the files carried no name, the monitor's name for the transmitter is used.
    if (series.name.isEmpty()) series.name = tx.name;
    if (chart) {
      QJsonObject o = SeriesJson(series);
      o[QStringLiteral("receiver")] = tx.receiver;
      o[QStringLiteral("from")] = TimeJson(range.from);
      o[QStringLiteral("to")] = TimeJson(range.to);
      return JsonReply(Compact(o));
    }
    TWebReply r;
    r.type = "text/csv; charset=utf-8";
    r.body = SeriesCsv(series);
    // The file name combines the serial and the local start time, for example
    // transmitter-12-...-1030.csv.
    const QString file = QStringLiteral("transmitter-%1-%2.csv")
                             .arg(serial)
                             .arg(QDateTimeFromDayNumber(range.from).toString(QStringLiteral("yyyyMMdd-HHmm")));
    r.headers << qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + file.toLatin1() + '"');
    r.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("no-store"));
    return r;
  });
}

TWebAnswer TWebApp::ArchiveApi(const TWebRequest& request, const QStringList& parts) {
  if (!fArchive) return ErrorReply(404, QStringLiteral("no archive database is configured (--db)"));
  // Passes on the path parts after "archive".
  return fArchive->Answer(request.query, parts.mid(1));
}
