/*
 * Turns a list of lines into a form-encoded body and posts it once with libcurl, returning the
 * answer body or throwing ENvHttpError. BuildFormBody encodes each value after its first "=" and
 * joins the lines with "&". PostFormLines decides from the URL whether plain http may be used,
 * restricts libcurl to that one scheme, and turns curl failures and non-2xx statuses into
 * exceptions. libcurl's global setup runs once per process through GlobalInit.
 */
#include "nvlib/xmlrpc/nvhttppost.h"

#include "platform/ansi.h"

#include <curl/curl.h>

#include <QUrl>
#include <memory>
#include <mutex>

ENvHttpError::ENvHttpError(const QString& aMessage, int aStatus)
    : std::runtime_error(aMessage.toStdString()), fStatus(aStatus) {}

namespace {

// Characters that survive the form encoding unchanged; everything else after
// the first "=" becomes %XX so that "&" and "%" in a value cannot split or
// garble the joined body.
bool IsFormSafe(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~' || c == '/' || c == ':' || c == '!' || c == '(' || c == ')' || c == ',' || c == ';' ||
         c == '@' || c == '$' || c == '\'';
}

QByteArray FormEncode(const QByteArray& aValue) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(aValue.size() * 3);
  for (char ch : aValue) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsFormSafe(c)) {
      out += ch;
    } else {
      out += '%';
      // High nibble first, then low nibble, so "&" (0x26) becomes "%26".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

size_t CollectBody(char* aData, size_t aSize, size_t aCount, void* aTarget) {
  // libcurl may hand over the body in several chunks, and each one is appended; returning any
  // count other than the full size would make libcurl abort the transfer.
  static_cast<QByteArray*>(aTarget)->append(aData, qsizetype(aSize * aCount));
  return aSize * aCount;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

QByteArray BuildFormBody(const QStringList& aLines) {
  QByteArray body;
  for (qsizetype i = 0; i < aLines.size(); ++i) {
    QByteArray line = ToAnsi(aLines.at(i));
    const qsizetype eq = line.indexOf('=');
    // Only the part after the first "=" is encoded; the name, and lines without "=", go out as
    // written, so "x=1 2" becomes "x=1%202".
    if (eq >= 0) line = line.left(eq + 1) + FormEncode(line.mid(eq + 1));
    if (i > 0) body += '&';
    body += line;
  }
  return body.trimmed();
}

QByteArray PostFormLines(const QString& aUrl, const QStringList& aLines, const TNvHttpOptions& aOptions) {
  GlobalInit();
  // The unique_ptr cleans up the handle on every exit, including the throws below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw ENvHttpError(QStringLiteral("HTTP client could not be created"));

  const QByteArray url = aUrl.toUtf8();
  const QByteArray body = BuildFormBody(aLines);
  QByteArray answer;
  char errorText[CURL_ERROR_SIZE] = {};

  // The alarm calls' own cipher is weak: outside this machine only https,
  // with the certificate and host name checked, carries them.
  const QUrl parsed(aUrl);
  const QString host = parsed.host().toLower();
  // Loopback means exactly "localhost", any host starting with "127." or "::1"; every other
  // spelling counts as a remote host.
  const bool local =
      host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
  const bool plain = parsed.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
  if (plain && !local && !aOptions.AllowPlainHttp)
    throw ENvHttpError(QStringLiteral("HTTP post to %1 refused: plain http is used only on this machine "
                                      "(use https, or set AGAllowHttp to 1)")
                           .arg(aUrl));
  CURL* c = curl.get();
  // libcurl accepts only the scheme chosen here, so a URL whose scheme is neither http nor https
  // fails inside curl_easy_perform.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl does not copy POSTFIELDS, so body must outlive curl_easy_perform, which this local
  // does.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(aOptions.ConnectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(aOptions.CallTimeoutMs));
  // This keeps libcurl from using signals for its timeouts, which matters when calls run on worker
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Sondel");

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // When libcurl filled the error buffer, its text is more specific than the generic message for
    // the code.
    const QString detail =
        errorText[0] ? QString::fromLocal8Bit(errorText) : QString::fromLatin1(curl_easy_strerror(rc));
    throw ENvHttpError(QStringLiteral("HTTP post to %1 failed: %2").arg(aUrl, detail));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300)
    throw ENvHttpError(QStringLiteral("HTTP post to %1 failed: status %2").arg(aUrl).arg(status), int(status));
  return answer;
}
