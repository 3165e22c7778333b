/*
 * Runs a Unix-socket listener on its own thread and turns each client's single JSON line into
 * audit entries recorded under the peer's kernel credentials. Start binds the socket and creates a
 * wake pipe before starting Run. Run polls both and serves accepted clients one at a time with
 * Serve. Stop writes to the wake pipe, joins the thread and closes the descriptors. Each answered
 * request gets one line, "OK" or "ERR" with a reason.
 */
#include "service_host/auditreceiver.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/auditformat.h"
#include "platform/auditlog.h"

namespace {
// Caps on one request: its bytes before the newline, its entries, and each receive's wait for the
// client.
constexpr qsizetype kMaxRequest = 256 * 1024;
constexpr int kMaxEntries = 4096;
constexpr int kClientWaitMs = 5000;

void Reply(int fd, const QByteArray& text) {
  const QByteArray line = text + '\n';
  // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the service.
  [[maybe_unused]] const ssize_t n = ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
}

QString ProcName(qint64 pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

void Serve(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // SO_PEERCRED gives the uid and pid of the connecting process as the kernel recorded them,
  // whatever the request says.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return Reply(fd, "ERR no peer credentials");
  timeval tv{kClientWaitMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  QByteArray request;
  char buf[4096];
  while (!request.contains('\n')) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // A timeout, error or close before the newline ends the connection without a reply.
    if (n <= 0) return;
    request.append(buf, n);
    if (request.size() > kMaxRequest) return Reply(fd, "ERR the audit request is too long");
  }
  request.truncate(request.indexOf('\n'));
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(request, &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) return Reply(fd, "ERR not an audit request");
  const QJsonArray list = doc.object().value(QStringLiteral("entries")).toArray();
  if (list.isEmpty() || list.size() > kMaxEntries) return Reply(fd, "ERR no audit entries, or too many");
  std::vector<TAuditEntry> entries;
  // Every entry is converted before any is appended, so one bad entry rejects the whole request.
  for (const QJsonValue& v : list) {
    TAuditEntry e;
    QString why;
    if (!AuditEntryFromRequest(v.toObject(), e, &why)) return Reply(fd, "ERR " + why.toUtf8());
    entries.push_back(std::move(e));
  }
  TAuditActor actor;
  actor.uid = cred.uid;
  actor.pid = cred.pid;
  const passwd* pw = ::getpwuid(cred.uid);
  actor.user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(cred.uid);
  // The kernel's name of the process; what it calls itself goes beside it.
  const QString claimed = doc.object().value(QStringLiteral("program")).toString().left(64);
  // The kernel's process name wins; the name from the request, cut to 64 characters, is used only
  // when /proc gives none.
  actor.program = ProcName(cred.pid);
  if (actor.program.isEmpty()) actor.program = claimed;
  QString why;
  if (!AppendAuditAs(entries, actor, &why)) return Reply(fd, "ERR " + why.toUtf8());
  Reply(fd, "OK");
}
}  // namespace

TAuditReceiver::~TAuditReceiver() { Stop(); }

bool TAuditReceiver::Start(QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  const QString path = AuditSocketPath();
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for the terminating zero left by the zeroed address.
  if (size_t(name.size()) >= sizeof(addr.sun_path))
    return fail(QStringLiteral("the socket path %1 is too long").arg(path));
  std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  ::unlink(name.constData());
  fListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListen < 0 || ::bind(fListen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fListen, 16) != 0)
    return fail(QStringLiteral("cannot listen on %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  // The group of the folder (the site's settings group) may connect.
  ::chmod(name.constData(), 0660);
  if (::pipe2(fWake, O_CLOEXEC) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  fThread = std::thread([this] { Run(); });
  return true;
}

void TAuditReceiver::Run() {
  for (;;) {
    pollfd fds[2] = {{fListen, POLLIN, 0}, {fWake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the thread, even with a client waiting.
    if (fds[1].revents) return;
    const int client = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Serve(client);
    ::close(client);
  }
}

void TAuditReceiver::Stop() {
  if (fThread.joinable()) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fWake[1], &c, 1);
    fThread.join();
  }
  // Descriptors are set to -1, so a second Stop, as from the destructor, closes nothing twice.
  for (int* fd : {&fListen, &fWake[0], &fWake[1]})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}
