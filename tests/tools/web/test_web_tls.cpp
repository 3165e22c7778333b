// sondel-web over TLS with the certificate and key of its settings: pages
// come over HTTPS only, the session cookie is Secure, and TLS files that
// cannot serve stop the program with a message naming them.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "common/sondelsettings.h"
#include "tests/support/toolrunner.h"
#include "tests/tools/web/webfixture.h"

namespace {

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
class WebTls : public WebFixture {
 protected:
  // Each test makes a fresh certificate pair in the environment's root, after the base setup, so a
  // fatal failure there stops here before openssl runs.
  void SetUp() override {
    WebFixture::SetUp();
    // An ASSERT that fails inside WebFixture::SetUp returns only from that function, so
    // HasFatalFailure is what stops this one.
    if (HasFatalFailure()) return;
    cert = env.Root() + QStringLiteral("/web-cert.pem");
    key = env.Root() + QStringLiteral("/web-key.pem");
    QProcess openssl;
    // -nodes leaves the key unencrypted so the server can load it without a passphrase; the
    // subjectAltName IP entry lets a client that checks the address accept the certificate for
    // 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    // On failure the message carries openssl's standard error.
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().data();
    QFile pem(cert);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    // The certificate is self-signed, so its own PEM text is the authority HttpsRequest is given
    // to trust.
    authority = pem.readAll();
  }
  // Both paths go into the settings that the started program reads, so this must run before
  // StartWeb or RunTool.
  void UseTls(const QString& certificate, const QString& privateKey) {
    TRfConfiguration& s = env.OpenSettings();
    s.SetStringValue(QStringLiteral("WebCertificate"), certificate);
    s.SetStringValue(QStringLiteral("WebPrivateKey"), privateKey);
  }
  QString cert, key;
  QByteArray authority;
};

TEST_F(WebTls, ServesOverHttpsWithASecureCookie) {
  UseTls(cert, key);
  StartWeb();
  const THttpReply login = HttpsRequest(fPort, authority, "POST", "/login", {},
                                        "user=" + kUser + "&password=" + QUrl::toPercentEncoding(kPassword));
  ASSERT_EQ(login.status, 303) << login.body.data();
  // The header is split at semicolons and each piece trimmed, so "sid=x; Secure" yields "Secure"
  // for the exact contains checks below.
  const QList<QByteArray> attributes = login.Header("Set-Cookie").split(';');
  QList<QByteArray> trimmed;
  for (const QByteArray& a : attributes) trimmed << a.trimmed();
  EXPECT_TRUE(trimmed.contains("Secure")) << login.Header("Set-Cookie").data();
  EXPECT_TRUE(trimmed.contains("HttpOnly"));
  EXPECT_TRUE(trimmed.contains("SameSite=Strict"));
  EXPECT_FALSE(login.Header("Strict-Transport-Security").isEmpty());

  const THttpReply page = HttpsRequest(fPort, authority, "GET", "/", CookieOf(login));
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("<html")) << page.body.left(200).data();
  // Without a cookie the API still answers 401 over TLS.
  EXPECT_EQ(HttpsRequest(fPort, authority, "GET", "/api/receivers").status, 401);  // still behind the login
  // Plain HTTP on the same port gets no page.
  EXPECT_EQ(Get("/login").status, 0);
}

TEST_F(WebTls, FilesThatCannotServeStopTheProgram) {
  const QString garbage = env.Root() + QStringLiteral("/garbage.pem");
  QFile g(garbage);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("not a PEM file\n");
  g.close();
  const QString missing = env.Root() + QStringLiteral("/missing.pem");
  struct TCase {
    QString certificate, privateKey;
    const char* message;
  };
  // Each case pairs one bad file with a good one, so the expected message shows which of the two
  // was blamed; missing is never created, and garbage holds text that is not PEM.
  const TCase kCases[] = {{missing, key, "cannot read the certificate"},
                          {cert, missing, "cannot read the private key"},
                          {garbage, key, "no certificate in"},
                          {cert, garbage, "no RSA or EC private key in"}};
  for (const TCase& c : kCases) {
    UseTls(c.certificate, c.privateKey);
    TToolRun run;
    run.timeoutMs = 30000;
    // The tool is run to its end rather than through StartWeb, because with bad files it is
    // expected to exit before printing a port.
    const TToolResult r = RunTool(QStringLiteral("sondel-web"), {"serve", "--listen", "127.0.0.1:0"}, run);
    EXPECT_TRUE(r.finished) << c.message;
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
