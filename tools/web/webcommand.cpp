/*
 * Turns the command line into one of two runs. passwd reads a new password, hashes it into the
 * users file and saves the file. serve loads the settings and users, builds the site monitor, the
 * optional archive and the report maker, and hands them to a TWebApp. It then puts a TWebServer
 * over a bounded, optionally TLS, listening socket and runs the event loop until it quits. Both
 * commands read TWebSettings from the machine store first, and each failure prints one line
 * prefixed with the program name and gives status 1.
 */
#include "tools/web/webcommand.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "tools/web/archivesource.h"
#include "tools/web/boundedtcpserver.h"
#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/service_link/rftcpclient.h"
#include "tools/web/reportmaker.h"
#include "tools/web/sitemonitor.h"
#include "tools/web/webapp.h"
#include "tools/web/webserver.h"
#include "tools/web/websettings.h"
#include "tools/web/webusers.h"

namespace {
const QString kProgram = QStringLiteral("sondel-web");

// Flushed at once so the line shows up even while serve then sits in the event loop.
void Say(FILE* to, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
  std::fflush(to);
}

// Prints the message and gives exit status 1, the status the header reserves for a failed command.
int Fail(const QString& message) {
  Say(stderr, kProgram + QStringLiteral(": ") + message);
  return 1;
}

// The service's "cannot connect" messages would repeat every few seconds;
// the pages show the connection instead.
class TQuietNotifier : public TRfNotifier {
 public:
  void ShowMessage(const QString&, TMsgIcon, int) override {}
};

// Echo is turned off only when the stream is a terminal, that is when tcgetattr succeeds; a pipe
// is read as it is. The buffer holds kMaxPasswordBytes, a newline and the terminator, so a longer
// line comes back with kMaxPasswordBytes + 1 bytes, which SetPassword then refuses. A newline goes
// to stderr afterwards because the user's Enter was not echoed.
QByteArray ReadLineNoEcho(FILE* in) {
  termios old{};
  const bool tty = tcgetattr(fileno(in), &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed before the prompt, so that input is not read as the
    // password.
    tcsetattr(fileno(in), TCSAFLUSH, &quiet);
  }
  char buffer[TWebUsers::kMaxPasswordBytes + 2] = {};
  const bool got = std::fgets(buffer, sizeof buffer, in) != nullptr;
  if (tty) {
    tcsetattr(fileno(in), TCSAFLUSH, &old);
    std::fputs("\n", stderr);
  }
  // At end of input the result is empty, which ReadNewPassword refuses; both "\n" and "\r\n"
  // endings are stripped.
  QByteArray line = got ? QByteArray(buffer) : QByteArray();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

// The file is loaded before the password is asked, so the other users' hashes survive the rewrite
// and a file that does not read stops the command early. The plain password is zeroed right after
// hashing.
int Passwd(const QStringList& args) {
  if (args.size() != 1) return UsageError(kProgram, QStringLiteral("passwd needs exactly one USER"));
  const QString user = args[0];
  if (!TWebUsers::ValidName(user))
    return UsageError(kProgram, QStringLiteral("user names are 1 to 64 letters, digits, \".\", \"_\" or \"-\""));
  const TWebSettings settings = TWebSettings::Read();
  TWebUsers users;
  QString error;
  if (!users.Load(settings.usersFile, &error)) return Fail(error);
  QByteArray password;
  if (!ReadNewPassword(user, password, &error)) return Fail(error);
  if (!users.SetPassword(user, password, &error)) return Fail(error);
  password.fill('\0');
  if (!users.Save(settings.usersFile, &error)) return Fail(error);
  Say(stdout, QStringLiteral("password of %1 set in %2").arg(user, settings.usersFile));
  return 0;
}

// Reads a PEM chain and a PEM key, trying RSA first and then EC for the key. A file that opens but
// holds nothing usable is reported only after both files are read. Each error is set in a comma
// expression that returns false. Clients are not asked for certificates.
bool LoadTls(const TWebSettings& s, QSslConfiguration& tls, QString& error) {
  QFile certFile(s.certificate), keyFile(s.privateKey);
  if (!certFile.open(QIODevice::ReadOnly))
    return error = QStringLiteral("cannot read the certificate %1: %2").arg(s.certificate, certFile.errorString()),
           false;
  if (!keyFile.open(QIODevice::ReadOnly))
    return error = QStringLiteral("cannot read the private key %1: %2").arg(s.privateKey, keyFile.errorString()), false;
  const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
  const QByteArray keyBytes = keyFile.readAll();
  QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
  if (key.isNull()) key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
  if (chain.isEmpty()) return error = QStringLiteral("no certificate in %1").arg(s.certificate), false;
  if (key.isNull()) return error = QStringLiteral("no RSA or EC private key in %1").arg(s.privateKey), false;
  tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(chain);
  tls.setPrivateKey(key);
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  return true;
}

// Arguments come in pairs: --listen or --db takes the next argument, and a repeated flag keeps its
// last value. Anything else, or a flag at the end with no value, is a usage error.
int Serve(const QStringList& args) {
  QString listen = QStringLiteral("127.0.0.1:8087"), db;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a != QLatin1String("--listen") && a != QLatin1String("--db"))
      return UsageError(kProgram, QStringLiteral("unknown argument ") + a);
    if (i + 1 >= args.size()) return UsageError(kProgram, a + QStringLiteral(" needs a value"));
    (a == QLatin1String("--listen") ? listen : db) = args[++i];
  }
  QHostAddress address;
  quint16 port = 0;
  if (!ParseListen(listen, address, port))
    return UsageError(kProgram, QStringLiteral("--listen takes ADDRESS:PORT, not %1").arg(listen));

  const TWebSettings settings = TWebSettings::Read();
  TWebUsers users;
  QString error;
  if (!users.Load(settings.usersFile, &error)) return Fail(error);
  // A missing or empty users file is not fatal: the server still starts and only warns.
  if (users.Count() == 0)
    Say(stderr, kProgram + QStringLiteral(": no users in %1: nobody can log in until one is added with "
                                          "\"sondel-web passwd USER\"")
                               .arg(settings.usersFile));

  // The quiet notifier lives on this stack, so it is unset again once the event loop has ended.
  TQuietNotifier quiet;
  SetNotifier(&quiet);
  auto client = std::make_unique<TRfTCPClientConnection>();
  client->SetServer(client->GetServiceIP(), client->GetSystemPort());
  // The site monitor asks the site every refreshSeconds.
  TSiteMonitor site(settings.refreshSeconds);

  // --db on the command line wins over WebArchiveDatabase; with neither, no archive is made and
  // the app gets a null archive.
  if (db.isEmpty()) db = settings.database;
  std::unique_ptr<TArchiveSource> archive;
  if (!db.isEmpty()) archive = std::make_unique<TArchiveSource>(db);
  TReportMaker reports;
  TWebApp app(settings, users, &site, archive.get());
  app.SetReportMaker(&reports);

  // Setting either TLS file turns TLS on; if the pair does not load, serve fails rather than
  // serving plain HTTP.
  const bool secure = !settings.certificate.isEmpty() || !settings.privateKey.isEmpty();
  // Made with new because the TWebServer takes ownership in Listen; until then the failed-listen
  // path deletes it here.
  auto* tcp = new TBoundedTcpServer(settings.maxConnections);
  if (secure) {
    QSslConfiguration tls;
    if (!LoadTls(settings, tls, error)) return Fail(error);
    tcp->SetTls(tls);
  }
  // The server adds Strict-Transport-Security to every reply when this is set.
  app.SetSecure(secure);
  TWebServer server(app);
  server.SetSecure(secure);
  server.SetWorkLimits(settings.workThreads, settings.maxWorkRequests);
  if (!tcp->listen(address, port)) {
    const QString why = tcp->errorString();
    delete tcp;
    return Fail(QStringLiteral("cannot listen on %1: %2").arg(listen, why));
  }
  // The site monitor starts only once the socket listens, and it takes the client with it.
  server.Listen(tcp);
  site.Start(std::move(client));
  const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                           : address.toString();
  // serverPort() is used rather than port, so with port 0 the port the system picked is printed.
  Say(stdout, QStringLiteral("%1: listening on %2://%3:%4")
                  .arg(kProgram, secure ? QStringLiteral("https") : QStringLiteral("http"), host)
                  .arg(tcp->serverPort()));
  const int rc = QCoreApplication::exec();
  // Unset before quiet goes out of scope.
  SetNotifier(nullptr);
  return rc;
}
}  // namespace

QString SondelWebUsage() {
  return QStringLiteral(
      "usage: sondel-web COMMAND\n"
      "  passwd USER                      set USER's password (read from standard input\n"
      "                                   when that is not a terminal)\n"
      "  serve [--listen ADDRESS:PORT] [--db URL]\n"
      "                                   serve the web pages (default 127.0.0.1:8087); --db is\n"
      "                                   the archive's libpq connection string or URI\n"
      "Settings (machine store): WebUsersFile, WebCertificate and WebPrivateKey (TLS),\n"
      "WebMaxSessions, WebMaxConnections, WebSessionHours, WebRefreshSeconds, WebArchiveDatabase,\n"
      "WebWorkThreads, WebMaxWorkRequests (charts, CSV and reports made at once);\n"
      "the logging service is ServiceIP:SystemPort.\n");
}

// Splits at the last colon so IPv6 hosts keep their colons: "[::1]:8087" gives host "::1" once the
// brackets are dropped, and port 8087. colon <= 0 refuses both a text with no colon and an empty
// host such as ":80". An empty port fails toUInt, and 65536 is out of range.
bool ParseListen(const QString& text, QHostAddress& address, quint16& port) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  QString host = text.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint p = text.mid(colon + 1).toUInt(&ok);
  if (!ok || p > 65535 || !address.setAddress(host)) return false;
  port = quint16(p);
  return true;
}

// When standard input is not a terminal, one line is read with no prompt; a terminal is asked
// twice and both answers must match. The second copy is zeroed whatever the outcome. Only
// emptiness is checked here; the length and NUL bytes are checked by SetPassword.
bool ReadNewPassword(const QString& user, QByteArray& password, QString* error) {
  if (!isatty(STDIN_FILENO)) {
    password = ReadLineNoEcho(stdin);
  } else {
    std::fputs(QStringLiteral("New password for %1: ").arg(user).toUtf8().constData(), stderr);
    password = ReadLineNoEcho(stdin);
    std::fputs("Again: ", stderr);
    QByteArray again = ReadLineNoEcho(stdin);
    const bool same = again == password;
    again.fill('\0');
    if (!same) {
      if (error) *error = QStringLiteral("the two passwords differ; nothing was changed");
      return false;
    }
  }
  if (password.isEmpty()) {
    if (error) *error = QStringLiteral("no password given; nothing was changed");
    return false;
  }
  return true;
}

// The first argument names the command, compared exactly, and the rest go to it.
int RunSondelWeb(const QStringList& args) {
  if (args.isEmpty()) return UsageError(kProgram, QStringLiteral("no command"));
  if (args[0] == QLatin1String("passwd")) return Passwd(args.mid(1));
  if (args[0] == QLatin1String("serve")) return Serve(args.mid(1));
  return UsageError(kProgram, QStringLiteral("unknown command ") + args[0]);
}
