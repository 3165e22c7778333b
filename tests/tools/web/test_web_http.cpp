// sondel-web over real sockets against the logging engine stand-in: who may
// look, what the API answers and what a lost service looks like.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/toolrunner.h"
#include "tests/tools/web/webfixture.h"

namespace {
// An invalid or non-object body gives an empty object, so lookups on it find nothing.
QJsonObject Json(const THttpReply& r) { return QJsonDocument::fromJson(r.body).object(); }

// Pages answer 303 to the login page, with their path and query percent-encoded in next. The API
// answers 401 with no Location. The login page and static files are open, and a path climbing out
// of the static folder gets 404. Every reply carries both security headers, whatever its status.
TEST_F(WebFixture, EveryPageAndApiWantsALogin) {
  StartWeb();
  struct {
    QByteArray target;
    int status;
    QByteArray location;
  } const kCases[] = {
      {"/", 303, "/login?next=%2F"},
      {"/transmitter?serial=1101", 303, "/login?next=%2Ftransmitter%3Fserial%3D1101"},
      {"/archive", 303, "/login?next=%2Farchive"},
      {"/api/receivers", 401, ""},
      {"/api/site", 401, ""},
      {"/api/transmitters/1101/csv", 401, ""},
      {"/api/archive/overview", 401, ""},
      {"/login", 200, ""},
      {"/static/app.css", 200, ""},
      {"/static/../webapp.h", 404, ""},
  };
  for (const auto& c : kCases) {
    const THttpReply r = Get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target.data();
    EXPECT_EQ(r.Header("Location"), c.location) << c.target.data();
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff") << c.target.data();
    EXPECT_TRUE(r.Header("Content-Security-Policy").startsWith("default-src 'self'")) << c.target.data();
  }
  // A session cookie the server never issued counts as no login.
  EXPECT_EQ(Get("/", "sondel_session=0123456789abcdef").status, 303);
}

// A wrong password gets 401, no cookie and a message. The right one goes to the page named in
// next, with a cookie closed to scripts and other sites.
TEST_F(WebFixture, LoginGivesAStrictCookieAndLogoutEndsIt) {
  StartWeb();
  const THttpReply wrong = Post("/login", "user=anna&password=cold+room+5");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.Header("Set-Cookie").isEmpty());
  EXPECT_TRUE(wrong.body.contains("Wrong user name or password."));

  const THttpReply right = Post("/login?next=%2Farchive", "user=anna&password=cold+room+4");
  ASSERT_EQ(right.status, 303);
  EXPECT_EQ(right.Header("Location"), "/archive");
  const QByteArray cookie = right.Header("Set-Cookie");
  EXPECT_TRUE(cookie.startsWith("sondel_session=")) << cookie.data();
  EXPECT_TRUE(cookie.contains("; HttpOnly")) << cookie.data();
  EXPECT_TRUE(cookie.contains("; SameSite=Strict")) << cookie.data();
  EXPECT_FALSE(cookie.contains("Secure")) << cookie.data();  // plain HTTP here

  // Elsewhere than this site is never a target.
  EXPECT_EQ(Post("/login?next=%2F%2Fevil.example", "user=anna&password=cold+room+4").Header("Location"), "/");

  // CookieOf drops the attributes, leaving only what goes back in the Cookie header.
  const QByteArray session = CookieOf(right);
  EXPECT_EQ(Get("/", session).status, 200);
  EXPECT_EQ(Get("/api/receivers", session).status, 200);
  // A login does not open POST on a read-only API route: the answer is 405, not 401.
  EXPECT_EQ(Post("/api/receivers", "", session).status, 405);
  EXPECT_EQ(Post("/logout", "", session).status, 303);
  // The same cookie is refused after logout, so the session ended at the server and not only on
  // the client.
  EXPECT_EQ(Get("/api/receivers", session).status, 401);
}

// Five refused logins from this client are enough to refuse the next one too, and a refused login
// sets no cookie.
TEST_F(WebFixture, FailedLoginsAreLimited) {
  StartWeb();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Post("/login", "user=anna&password=guess").status, 401);
  const THttpReply r = Post("/login", "user=anna&password=cold+room+4");
  EXPECT_EQ(r.status, 429);  // even the right password waits now
  EXPECT_TRUE(r.Header("Set-Cookie").isEmpty());
}

// Each receiver's transmitters must be the ones sondelctl raw reports for it, one JSON object per
// line; lines without a non-zero sn are left out. Names must match. States must match once the web
// state loses its blanks and gains "tms", with both lowercased, so "A B" compares with "tmsab".
// Readings must agree within 0.01.
TEST_F(WebFixture, ReceiversShowWhatSondelctlReports) {
  StartWeb();
  const QByteArray session = Login();
  ASSERT_TRUE(WaitConnected(session));
  const QJsonArray receivers = Json(Get("/api/receivers", session)).value("receivers").toArray();
  ASSERT_EQ(receivers.size(), 2);
  int compared = 0;
  for (const QJsonValue& rv : receivers) {
    const QJsonObject rx = rv.toObject();
    TToolRun run;
    const TToolResult raw = RunTool(
        "sondelctl",
        {"--host", "127.0.0.1", "--port", QString::number(engine.Port()), "raw", rx.value("name").toString()}, run);
    ASSERT_EQ(raw.exitCode, 0) << raw.err.toStdString();
    QHash<qint64, QJsonObject> reported;
    for (const QString& line : raw.out.split('\n', Qt::SkipEmptyParts)) {
      const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
      if (o.value("sn").toInteger() != 0) reported.insert(o.value("sn").toInteger(), o);
    }
    const QJsonArray transmitters = rx.value("transmitters").toArray();
    EXPECT_EQ(transmitters.size(), reported.size());
    for (const QJsonValue& tv : transmitters) {
      const QJsonObject tx = tv.toObject();
      const QJsonObject ctl = reported.value(tx.value("serial").toInteger());
      ASSERT_FALSE(ctl.isEmpty()) << tx.value("serial").toInteger();
      EXPECT_EQ(tx.value("name").toString(), ctl.value("name").toString());
      EXPECT_EQ(("tms" + tx.value("state").toString().remove(QLatin1Char(' '))).toLower(),
                ctl.value("state").toString().toLower())
          << "serial " << tx.value("serial").toInteger();
      EXPECT_TRUE(tx.contains("alarm"));
      if (tx.value("temperature").isDouble()) {
        EXPECT_NEAR(tx.value("temperature").toDouble(), ctl.value("temperature").toDouble(), 0.01);
        ++compared;
      }
      if (tx.value("humidity").isDouble()) {
        EXPECT_NEAR(tx.value("humidity").toDouble(), ctl.value("humidity").toDouble(), 0.01);
      }
    }
  }
  // At least six temperatures were compared, so the test cannot pass on a site with no readings.
  EXPECT_GT(compared, 5);
}

// Once the engine stops, the site must report no connection yet still list both receivers and a
// time of last contact.
TEST_F(WebFixture, ShowsNoConnectionOnceTheServiceStops) {
  StartWeb();
  const QByteArray session = Login();
  ASSERT_TRUE(WaitConnected(session));
  engine.Stop();
  EXPECT_TRUE(WaitConnected(session, false, 10000));
  // The last values stay for reference, marked as such.
  const QJsonObject site = Json(Get("/api/site", session));
  EXPECT_FALSE(site.value("connected").toBool());
  EXPECT_EQ(site.value("receivers").toArray().size(), 2);
  EXPECT_FALSE(site.value("lastContact").toString().isEmpty());
}

// The range runs from noon to noon, 24 hours of one minute each, hence 1440 times. The colon is
// encoded in from but not in to, and both must parse.
TEST_F(WebFixture, ChartAndCsvOfARangeHaveGapsAsGaps) {
  StartWeb();
  const QByteArray session = Login();
  ASSERT_TRUE(WaitConnected(session));
  const QByteArray range = "from=2026-12-12T12%3A00&to=2026-12-13T12:00";  // as forms encode it
  const THttpReply chart = Get("/api/transmitters/2203/chart?" + range, session);
  ASSERT_EQ(chart.status, 200) << chart.body.data();
  const QJsonObject o = Json(chart);
  EXPECT_EQ(o.value("times").toArray().size(), 1440);
  const QJsonArray series = o.value("series").toArray();
  ASSERT_EQ(series.size(), 1);  // a blue probe: temperature only
  const QJsonObject temperature = series[0].toObject();
  const int count = temperature.value("stats").toObject().value("count").toInt();
  EXPECT_GT(count, 100);
  // Minutes without a reading are not numbers in the chart, so the numbers counted must equal the
  // stats count.
  int values = 0;
  for (const QJsonValue& v : temperature.value("values").toArray()) values += v.isDouble() ? 1 : 0;
  EXPECT_EQ(values, count);
  const QJsonObject stats = temperature.value("stats").toObject();
  EXPECT_LE(stats.value("min").toDouble(), stats.value("mean").toDouble());
  EXPECT_LE(stats.value("mean").toDouble(), stats.value("max").toDouble());
  EXPECT_TRUE(stats.contains("mkt"));

  const THttpReply csv = Get("/api/transmitters/2203/csv?" + range, session);
  ASSERT_EQ(csv.status, 200);
  EXPECT_TRUE(csv.Header("Content-Disposition").startsWith("attachment"));
  const QList<QByteArray> lines = csv.body.trimmed().split('\n');
  EXPECT_EQ(lines[0].trimmed(),
            "Time,Temperature (\xc2\xb0"
            "C)");
  // The CSV has a row only for minutes with a value, so it holds the heading plus count lines.
  // trimmed drops the final line break and any carriage return of the heading.
  EXPECT_EQ(lines.size() - 1, count);

  // Unreadable and reversed ranges and a range of about eleven months are refused with 400; an
  // unknown or non-numeric serial gets 404.
  struct {
    QByteArray target;
    int status;
  } const kBad[] = {{"/api/transmitters/2203/chart?from=yesterday", 400},
                    {"/api/transmitters/2203/chart?from=2026-12-13&to=2026-12-12", 400},
                    {"/api/transmitters/2203/chart?from=2026-01-01&to=2026-12-12", 400},
                    {"/api/transmitters/9999/chart", 404},
                    {"/api/transmitters/abc/csv", 404}};
  for (const auto& c : kBad) EXPECT_EQ(Get(c.target, session).status, c.status) << c.target.data();
}
// The report for one month comes back as a PDF; month 13 is a bad request, and a month without
// data is not found.
TEST_F(WebFixture, MonthlyReportIsThePdfOfTheReportProgram) {
  StartWeb();
  const QByteArray session = Login();
  ASSERT_TRUE(WaitConnected(session));
  const THttpReply pdf = Get("/api/transmitters/2203/report?year=2026&month=12", session);
  ASSERT_EQ(pdf.status, 200) << pdf.body.left(300).data();
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.startsWith("%PDF-"));
  EXPECT_EQ(Get("/api/transmitters/2203/report?year=2026&month=13", session).status, 400);
  EXPECT_EQ(Get("/api/transmitters/2203/report?year=1999&month=1", session).status, 404);  // no data then
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
