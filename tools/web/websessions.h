#pragma once
// Logged-in sessions, known by a random token in a cookie, and the limit on
// login attempts. The server's thread only; times come from the caller so
// tests can move the clock.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>

class TWebSessions {
 public:
  TWebSessions(int maxSessions, qint64 lifetimeMs) : fMax(maxSessions), fLifetimeMs(lifetimeMs) {}

  // A new session's token; empty when every place is taken by a live one.
  QByteArray Open(const QString& user, qint64 nowMs);
  // The user of a live session (its idle clock restarts); empty otherwise.
  QString User(const QByteArray& token, qint64 nowMs);
  void Close(const QByteArray& token) { fSessions.remove(token); }
  int Count() const { return int(fSessions.size()); }

  static constexpr char kCookieName[] = "sondel_session";

 private:
  void DropExpired(qint64 nowMs);
  struct TSession {
    QString user;
    qint64 lastUse = 0;
  };
  QHash<QByteArray, TSession> fSessions;
  int fMax;
  qint64 fLifetimeMs;
};

// Failed logins per client address and in all: past the limit within the
// window, further attempts are refused without checking the password.
class TLoginLimiter {
 public:
  static constexpr int kPerAddress = 5;
  static constexpr int kInAll = 30;
  static constexpr qint64 kWindowMs = 60 * 1000;

  bool Allowed(const QString& address, qint64 nowMs);
  void Failed(const QString& address, qint64 nowMs);
  void Succeeded(const QString& address) { fByAddress.remove(address); }

 private:
  static void Forget(std::deque<qint64>& times, qint64 nowMs);
  QHash<QString, std::deque<qint64>> fByAddress;
  std::deque<qint64> fAll;
};
