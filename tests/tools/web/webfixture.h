#pragma once
// sondel-web against the logging engine stand-in on a fixed clock: the
// engine in the test, sondel-web as a child on a free port, one user.
#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "tests/tools/web/httpclient.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/simulatedengine.h"

class WebFixture : public ::testing::Test {
 protected:
  static constexpr TDateTime kNoon = 46369.5;  // 2026-12-13 12:00
  static inline const QByteArray kUser = "anna";
  static inline const QByteArray kPassword = "cold room 4";

  void SetUp() override;
  void TearDown() override;

  // Starts sondel-web (the built one, or program) with these extra
  // arguments after "serve".
  void StartWeb(const QStringList& extra = {}, const QString& program = {});
  THttpReply Get(const QByteArray& target, const QByteArray& cookie = {}) {
    return HttpRequest(fPort, "GET", target, cookie);
  }
  THttpReply Post(const QByteArray& target, const QByteArray& body, const QByteArray& cookie = {}) {
    return HttpRequest(fPort, "POST", target, cookie, body);
  }
  // Logs in and answers the session cookie.
  QByteArray Login();
  // Waits until /api/site says connected (or the time is up).
  bool WaitConnected(const QByteArray& cookie, bool connected = true, int timeoutMs = 30000);

  TIsolatedEnvironment env;
  TSondelLoggerEngine engine;
  std::unique_ptr<QProcess> web;
  quint16 fPort = 0;
};
