/*
 * Prepares each web test and drives its sondel-web child. SetUp starts the simulated engine at
 * kNoon, points the isolated settings at it, and sets the single user's password through
 * "sondel-web passwd". StartWeb launches the server and learns its port from its output. Get and
 * Post, and so Login and WaitConnected, use fPort, so StartWeb must run before them. TearDown
 * stops the child before the engine.
 */
#include "tests/tools/web/webfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include "common/sondelsettings.h"
#include "tests/support/toolrunner.h"

void WebFixture::SetUp() {
  ASSERT_TRUE(env.IsValid());
  QString error;
  ASSERT_TRUE(StartSimulatedEngine(engine, {env.Root(), kNoon, 1}, &error)) << error.toStdString();
  TRfConfiguration& s = env.OpenSettings();
  s.SetSystemPort(engine.Port());
  s.SetServiceIP(QStringLiteral("127.0.0.1"));
  s.SetDocsPath(env.Root() + QStringLiteral("/data"));
  s.SetIntegerValue(QStringLiteral("WebRefreshSeconds"), 1);
  TToolRun run;
  // The passwd command reads the password from standard input, ended by a newline.
  run.input = kPassword + "\n";
  const TToolResult r =
      RunTool(QStringLiteral("sondel-web"), {QStringLiteral("passwd"), QString::fromLatin1(kUser)}, run);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

void WebFixture::TearDown() {
  if (web) {
    web->terminate();
    // terminate only asks; after 10 s kill forces the exit, and the final wait reaps the process.
    if (!web->waitForFinished(10000)) web->kill();
    web->waitForFinished();
  }
  engine.Stop();
}

void WebFixture::StartWeb(const QStringList& extra, const QString& program) {
  web = std::make_unique<QProcess>();
  web->setProcessEnvironment(env.ChildEnvironment());
  web->setProcessChannelMode(QProcess::SeparateChannels);
  web->start(program.isEmpty() ? BinDir() + QStringLiteral("/sondel-web") : program,
             QStringList{QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + extra);
  ASSERT_TRUE(web->waitForStarted(10000));
  QByteArray out;
  QDeadlineTimer deadline(30000);
  // Reads until the output holds a newline, 30 s pass, or the child exits.
  while (!out.contains('\n') && !deadline.hasExpired() && web->state() == QProcess::Running)
    if (web->waitForReadyRead(1000)) out += web->readAllStandardOutput();
  const qsizetype colon = out.lastIndexOf(':');
  fPort = quint16(out.mid(colon + 1).trimmed().toUInt());
  ASSERT_NE(fPort, 0) << out.data() << web->readAllStandardError().data();
}

QByteArray WebFixture::Login() {
  const THttpReply r = Post("/login", "user=" + kUser + "&password=" + QUrl::toPercentEncoding(kPassword));
  EXPECT_EQ(r.status, 303);
  return CookieOf(r);
}

bool WebFixture::WaitConnected(const QByteArray& cookie, bool connected, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    const THttpReply r = Get("/api/site", cookie);
    // Polls every 200 ms until the "connected" field equals the wanted value.
    if (QJsonDocument::fromJson(r.body).object().value(QStringLiteral("connected")).toBool() == connected) return true;
    QThread::msleep(200);
  }
  return false;
}
