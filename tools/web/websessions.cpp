/*
 * Keeps sessions in a hash from a random hex token to the user and the time of last use, expiring
 * them by idle time. Failed logins are counted in sliding one-minute windows, per address and
 * overall.
 */
#include "tools/web/websessions.h"

#include <QRandomGenerator>

QByteArray TWebSessions::Open(const QString& user, qint64 nowMs) {
  DropExpired(nowMs);
  if (fSessions.size() >= fMax) return {};
  // 32 bytes from the system generator give a 64-character hex token.
  quint32 random[8];
  QRandomGenerator::system()->fillRange(random);
  const QByteArray token = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
  fSessions.insert(token, {user, nowMs});
  return token;
}

QString TWebSessions::User(const QByteArray& token, qint64 nowMs) {
  auto it = fSessions.find(token);
  if (it == fSessions.end()) return {};
  // Expired sessions are removed here on lookup as well as in Open.
  if (nowMs - it->lastUse > fLifetimeMs) {
    fSessions.erase(it);
    return {};
  }
  it->lastUse = nowMs;
  return it->user;
}

void TWebSessions::DropExpired(qint64 nowMs) {
  for (auto it = fSessions.begin(); it != fSessions.end();)
    it = nowMs - it->lastUse > fLifetimeMs ? fSessions.erase(it) : std::next(it);
}

void TLoginLimiter::Forget(std::deque<qint64>& times, qint64 nowMs) {
  while (!times.empty() && nowMs - times.front() >= kWindowMs) times.pop_front();
}

bool TLoginLimiter::Allowed(const QString& address, qint64 nowMs) {
  Forget(fAll, nowMs);
  auto it = fByAddress.find(address);
  if (it != fByAddress.end()) {
    Forget(*it, nowMs);
    if (it->empty()) {
      fByAddress.erase(it);
    } else if (int(it->size()) >= kPerAddress) {
      return false;
    }
  }
  return int(fAll.size()) < kInAll;
}

void TLoginLimiter::Failed(const QString& address, qint64 nowMs) {
  // Trimmed only past 4096 addresses, so the cost stays off the common path.
  if (fByAddress.size() > 4096)  // many addresses: keep only those still counting
    for (auto it = fByAddress.begin(); it != fByAddress.end();) {
      Forget(*it, nowMs);
      it = it->empty() ? fByAddress.erase(it) : std::next(it);
    }
  fByAddress[address].push_back(nowMs);
  fAll.push_back(nowMs);
}
