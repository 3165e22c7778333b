#include "desktop/service_link/rfsecuredatauser.h"

#include <QByteArray>
#include <QHostInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libsmbclient.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include "desktop/service_link/sharethread.h"
#include "platform/secretmemory.h"

namespace {
// The credentials libsmbclient asks for while the logon call runs.
struct TShareCredentials {
  QByteArray user, domain, password;
};
thread_local const TShareCredentials* tCredentials = nullptr;

void Copy(const QByteArray& from, char* to, int size) {
  if (size <= 0) return;
  const int n = qMin(int(from.size()), size - 1);
  std::memcpy(to, from.constData(), size_t(n));
  to[n] = '\0';
}

void ShareAuth(SMBCCTX*, const char*, const char*, char* workgroup, int workgroupSize, char* user, int userSize,
               char* password, int passwordSize) {
  if (!tCredentials) return;
  if (!tCredentials->domain.isEmpty()) Copy(tCredentials->domain, workgroup, workgroupSize);
  Copy(tCredentials->user, user, userSize);
  Copy(tCredentials->password, password, passwordSize);
}

int PamConversation(int count, const pam_message** messages, pam_response** responses, void* data) {
  const auto* password = static_cast<const QByteArray*>(data);
  auto* answers = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    // Only the hidden prompt (the password) gets an answer; messages need none.
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answers[i].resp = strdup(password->constData());
  }
  *responses = answers;
  return PAM_SUCCESS;
}

// Tokens: a share logon holds its own context; a local logon its PAM handle.
enum : quintptr { kTokenShare = 1, kTokenLocal = 2 };
}  // namespace

QString TRfSecureDataUser::ShareUrl(const QString& archivePath) {
  QString path = archivePath.trimmed();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  static const QRegularExpression kShare(QStringLiteral("^(?:smb:)?//([^/]+)/([^/]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const auto m = kShare.match(path);
  if (!m.hasMatch()) return QString();
  return QStringLiteral("smb://%1/%2/").arg(m.captured(1), m.captured(2));
}

bool TRfSecureDataUser::Logon(const QString& user, const QString& domain, const QString& password) {
  Logoff();
  fLastLogonMessage.clear();
  // A zero would cut the text on its way to the system, which might then
  // check a shorter account or password than the one typed.
  if (HasControlCharacters(user) || HasControlCharacters(domain) || HasControlCharacters(password)) {
    fLastLogonError = EINVAL;
    fLastLogonMessage =
        QStringLiteral("The user name, password and domain cannot hold a zero or another control character.");
    return false;
  }
  const QString url = ShareUrl(fArchivePath);
  return url.isEmpty() ? LogonLocal(user, domain, password) : LogonShare(url, user, domain, password);
}

namespace {
// What a share logon found: 0 when the share opened, else the errno.
int ShareLogon(const QString& url, const QString& user, const QString& domain, const QString& password) {
  SMBCCTX* context = smbc_new_context();
  if (!context) return errno ? errno : ENOMEM;
  TShareCredentials credentials{user.toUtf8(), domain.toUtf8(), password.toUtf8()};
  const TWipeOnExit wipe(credentials.password);
  tCredentials = &credentials;
  smbc_setFunctionAuthDataWithContext(context, ShareAuth);
  // The account itself, or nothing: no guest or anonymous stand-in, no Kerberos ticket of the caller.
  smbc_setOptionNoAutoAnonymousLogin(context, 1);
  smbc_setOptionUseKerberos(context, 0);
  smbc_setOptionFallbackAfterKerberos(context, 1);
  smbc_setOptionUseCCache(context, 0);
  int error = 0;
  if (smbc_init_context(context)) {
    const QByteArray address = url.toUtf8();
    errno = 0;
    if (SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, address.constData()))
      smbc_getFunctionClosedir(context)(context, dir);
    else
      error = errno ? errno : EACCES;
  } else {
    error = errno ? errno : EINVAL;
  }
  tCredentials = nullptr;
  smbc_free_context(context, 1);
  return error;
}
}  // namespace

bool TRfSecureDataUser::LogonShare(const QString& url, const QString& user, const QString& domain,
                                   const QString& password) {
  int error = 0;
  if (TShareThread::OnShareThread()) {
    error = ShareLogon(url, user, domain, password);
  } else {
    QFuture<int> check = TShareThread::Run([=] { return ShareLogon(url, user, domain, password); });
    check.waitForFinished();
    error = check.resultCount() > 0 ? check.result() : ECANCELED;  // none: the process is ending
  }
  if (error != 0) {
    fLastLogonError = error;
    return false;
  }
  fLogonToken = kTokenShare;
  return true;
}

bool TRfSecureDataUser::LogonLocal(const QString& user, const QString& domain, const QString& password) {
  // "." and this machine's name mean a local account; another domain is asked
  // for in the DOMAIN\user form that a domain member's PAM understands.
  QString name = user;
  if (!domain.isEmpty() && domain != QLatin1String(".") &&
      domain.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) != 0)
    name = domain + QLatin1Char('\\') + user;
  const QByteArray login = name.toUtf8();
  // pam_unix lets only root check another user's password: anyone else is
  // told so instead of a failure that would look like a wrong password.
  const passwd* self = ::getpwuid(::geteuid());
  if (::geteuid() != 0 && (!self || login != QByteArray(self->pw_name))) {
    fLastLogonError = PAM_PERM_DENIED;
    fLastLogonMessage = QStringLiteral(
        "only the administrator can check another local account; the service checks it when it moves files");
    return false;
  }
  QByteArray secret = password.toUtf8();
  const TWipeOnExit wipe(secret);
  const pam_conv conversation{PamConversation, &secret};
  pam_handle_t* handle = nullptr;
  int rc = pam_start("sondel", login.constData(), &conversation, &handle);
  if (rc == PAM_SUCCESS) rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT);
  if (handle) pam_end(handle, rc);
  fLastLogonError = rc;
  if (rc != PAM_SUCCESS) return false;
  fLogonToken = kTokenLocal;
  return true;
}

bool TRfSecureDataUser::Logoff() {
  if (fLogonToken == 0) return false;
  fLogonToken = 0;
  return true;
}
