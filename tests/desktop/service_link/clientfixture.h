#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "desktop/data/rfnotifier.h"
#include "desktop/service_link/rftcpclient.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/loggingservicepeer.h"

// Records the message boxes an operation would show.
class TRecordingNotifier : public TRfNotifier {
 public:
  void ShowMessage(const QString& text, TMsgIcon icon, int helpContext) override {
    texts << text;
    contexts << helpContext;
  }
  QStringList texts;
  QList<int> contexts;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Points a fresh client at a server playing the script.
  TRfTCPClientConnection& Serve(std::vector<TScriptedExchange> script);
  TRfTCPClientConnection& Serve(const QByteArray& reply,
                                TScriptedExchange::TEnd end = TScriptedExchange::TEnd::WaitQuit);
  // A client whose server port refuses connections.
  TRfTCPClientConnection& Unreachable();
  QString TempPath() const { return fEnv.Root(); }

  std::unique_ptr<TLoggingServicePeer> server;
  std::unique_ptr<TRfTCPClientConnection> client;
  TRecordingNotifier notifier;

 private:
  TIsolatedEnvironment fEnv{TIsolatedEnvironment::kDeferSettings};
};
