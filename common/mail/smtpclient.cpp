/*
 * Sends one finished mail, or with no mail only tests the server, over SMTP using libcurl's easy
 * interface; SendSmtpMail and TestSmtpServer both call Run. Run checks the settings, sets up the
 * URL, TLS and certificate checks, time limits, sign-in and either the upload of the message text
 * or a NOOP, and performs the exchange once. Curl's debug callback feeds the server's lines into a
 * TTranscript, from which Run fills TSmtpAnswer with the greeting, the last reply and the sign-in
 * outcome. On failure Reason turns the curl code into a sentence naming the server and, for some
 * codes, a setting.
 */
#include "common/mail/smtpclient.h"

#include <QFile>
#include <QHostAddress>

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
constexpr int kStepsInAll = 6;

// Server answers as they come; multi-line answers count by their last line.
struct TTranscript {
  // Bytes after the last LF, kept until the rest of the line arrives in a later callback.
  QByteArray pending;
  QStringList replies;
  QString signIn;
  bool inSignIn = false;
  bool hungUp = false;

  void Take(const char* data, size_t size) {
    pending.append(data, qsizetype(size));
    for (qsizetype eol; (eol = pending.indexOf('\n')) >= 0;) {
      const QByteArray line = pending.left(eol).trimmed();
      pending.remove(0, eol + 1);
      // "250-SIZE" continues an answer and is skipped; "250 OK" ends it and is recorded.
      if (line.size() >= 4 && line[3] == '-') continue;
      replies << QString::fromUtf8(line);
      if (inSignIn && !line.startsWith("334")) {  // 334: a challenge of the sign-in, not its outcome
        signIn = replies.last();
        inSignIn = false;
      }
    }
  }
};

int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<TTranscript*>(user);
  // Only the server's lines: ours carry the sign-in.
  if (type == CURLINFO_HEADER_OUT && size >= 4 && qstrnicmp(data, "QUIT", 4) == 0) t->hungUp = true;
  if (type == CURLINFO_HEADER_OUT && size >= 4 && qstrnicmp(data, "AUTH", 4) == 0) t->inSignIn = true;
  // Replies after our QUIT are not taken, so the last recorded answer stays the one about the mail
  // itself.
  if (type == CURLINFO_HEADER_IN && !t->hungUp) t->Take(data, size);
  return 0;
}

struct TUpload {
  const QByteArray* text;
  qsizetype at = 0;
};

size_t Read(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<TUpload*>(user);
  // Copies what is left, at most what curl asks for; returning 0 at the end of the text tells curl
  // the upload is complete.
  const qsizetype n = qMin(qsizetype(size * count), u->text->size() - u->at);
  memcpy(buffer, u->text->constData() + u->at, size_t(n));
  u->at += n;
  return size_t(n);
}

// Claims every byte as taken, since libcurl aborts the transfer when a write callback returns
// less.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Deleter for both curl types, so the handle and the recipient list are freed on every return from
// Run.
struct TCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

// The system's authorities and the extra file: the extra one adds, it does not replace.
bool TrustedAuthorities(CURL* c, const QString& extraFile, QByteArray& pem, QString* error) {
  QFile extra(extraFile);
  if (!extra.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("cannot read the CA file %1 (setting %2): %3")
                   .arg(extraFile, QLatin1String(kSmtpCAFileKey), extra.errorString());
    return false;
  }
  char* system = nullptr;
  // The system bundle is the one curl would use by default; when it is unknown or unreadable, only
  // the extra file is trusted. The newline keeps the last PEM block of one file apart from the
  // first of the other.
  if (curl_easy_getinfo(c, CURLINFO_CAINFO, &system) == CURLE_OK && system) {
    QFile bundle(QString::fromLocal8Bit(system));
    if (bundle.open(QIODevice::ReadOnly)) pem = bundle.readAll() + '\n';
  }
  pem += extra.readAll();
  // CURL_BLOB_NOCOPY makes curl use pem's memory directly, so pem must live until the transfer
  // ends; Run keeps it in authorities.
  curl_blob blob{pem.data(), size_t(pem.size()), CURL_BLOB_NOCOPY};
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  return true;
}

QString Reason(CURLcode code, const char* detail, const TSmtpSettings& s) {
  const QString server = s.Server();
  // detail is curl's error buffer; when it is empty, curl's generic text for the code is used.
  const QString more = detail && *detail ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return QStringLiteral("cannot find the mail server %1").arg(s.host);
    case CURLE_COULDNT_CONNECT:
      return QStringLiteral("cannot reach %1: %2").arg(server, more);
    case CURLE_OPERATION_TIMEDOUT:
      return QStringLiteral("%1 did not answer in time (%2 s for each step): %3")
          .arg(server)
          .arg(s.stepSeconds)
          .arg(more);
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("%1 refused the sign-in as %2").arg(server, s.user);
    case CURLE_USE_SSL_FAILED:
      return QStringLiteral("%1 does not offer STARTTLS (setting %2)").arg(server, QLatin1String(kSmtpSecurityKey));
    case CURLE_PEER_FAILED_VERIFICATION:
      return QStringLiteral("the certificate of %1 is not trusted or not made out to %2: %3").arg(server, s.host, more);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
      return QStringLiteral("no TLS connection with %1: %2").arg(server, more);
    default:
      return QStringLiteral("%1: %2").arg(server, more);
  }
}

bool Run(const TSmtpSettings& s, const TMailEnvelope* mail, TSmtpAnswer* answer, QString* error) {
  static std::once_flag once;
  // curl_global_init runs once per process, even when several threads send at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  TSmtpAnswer dummy;
  // The dummy lets the code fill out unconditionally; resetting it keeps nothing from an earlier
  // call.
  TSmtpAnswer& out = answer ? *answer : dummy;
  out = {};
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (s.host.isEmpty()) return fail(QStringLiteral("no mail server is set (setting %1)").arg(kSmtpHostKey));
  if (s.port <= 0 || s.port > 65535)
    return fail(QStringLiteral("\"%1\" is no mail server address (setting %2)").arg(s.host, kSmtpHostKey));
  // A password in clear over the network is refused; the local relay may take it.
  if (!s.user.isEmpty() && s.security == ssNone && !IsLoopback(s.host))
    return fail(QStringLiteral("signing in to %1 without TLS would send the password in clear: set %2 to 1 "
                               "(STARTTLS) or 2 (TLS)")
                    .arg(s.Server(), QLatin1String(kSmtpSecurityKey)));
  std::unique_ptr<CURL, TCurlFree> curl(curl_easy_init());
  if (!curl) return fail(QStringLiteral("the mail library did not start"));
  CURL* c = curl.get();
  const QByteArray url = (s.security == ssTls ? "smtps://" : "smtp://") + s.Server().toUtf8();
  const QByteArray user = s.user.toUtf8(), password = s.password.toUtf8();
  const QByteArray from = "<" + (mail ? mail->from.toLatin1() : QByteArray()) + ">";
  char detail[CURL_ERROR_SIZE] = {};
  TTranscript transcript;
  QByteArray authorities;
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, Debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transcript);
  // With STARTTLS the connection must be upgraded or curl fails with CURLE_USE_SSL_FAILED; with
  // TLS the smtps scheme encrypts from the start.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(s.security == ssStartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!s.caFile.isEmpty() && s.security != ssNone && !TrustedAuthorities(c, s.caFile, authorities, error)) return false;
  // Each step gets at least one second. A transfer slower than 1 byte per second for a step's time
  // is aborted, and the whole exchange is limited to totalSeconds or six steps, e.g. 120 s for 20
  // s steps.
  const long step = qMax(1, s.stepSeconds);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, step);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, step);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, step);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(s.totalSeconds > 0 ? s.totalSeconds : step * kStepsInAll));
  if (!user.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  std::unique_ptr<curl_slist, TCurlFree> recipients;
  QList<QByteArray> to;
  TUpload upload{mail ? &mail->text : nullptr};
  if (mail) {
    if (mail->to.isEmpty()) return fail(QStringLiteral("no valid address"));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    for (const QString& a : mail->to) {
      to << "<" + a.toLatin1() + ">";
      // curl_slist_append returns the new list head, so the old one is released into the call and
      // the result taken back.
      recipients.reset(curl_slist_append(recipients.release(), to.last().constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, Read);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail->text.size()));
  } else {
    // Without a mail the request is a NOOP, whose answer is discarded.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  }
  const CURLcode code = curl_easy_perform(c);
  // reached tells whether the server said anything at all, even when the exchange failed later.
  out.reached = !transcript.replies.isEmpty();
  out.greeting = transcript.replies.value(0);
  out.last = transcript.replies.isEmpty() ? QString() : transcript.replies.last();
  out.signIn = transcript.signIn;
  if (code == CURLE_OK) return true;
  QString why = Reason(code, detail, s);
  if (!out.last.isEmpty() && !why.contains(out.last))
    why += QStringLiteral("; the server answered \"%1\"").arg(out.last);
  return fail(why);
}
}  // namespace

bool SendSmtpMail(const TSmtpSettings& server, const TMailEnvelope& mail, TSmtpAnswer* answer, QString* error) {
  return Run(server, &mail, answer, error);
}

bool TestSmtpServer(const TSmtpSettings& server, TSmtpAnswer* answer, QString* error) {
  return Run(server, nullptr, answer, error);
}
