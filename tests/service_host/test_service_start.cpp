// Start and stop of the service: the engine created by class identifier.
#include <QStringList>
#include <QTcpServer>

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "tests/service_host/hostfixture.h"
#include "service_host/sondeldatalogmain.h"

// Without a registration the start fails with an error naming the identifier and the tool.
// Stopping a service that never started still returns true, also twice in a row.
TEST_F(HostTest, StartWithoutRegisteredEngineFailsWithAWayOut) {
  TRFDataLogService service;
  EXPECT_FALSE(service.ServiceStart());
  EXPECT_FALSE(service.Running());
  EXPECT_TRUE(service.LastError().contains("{E0DA3712-F050-4A31-9F60-1746CC4E7F6C}"));
  EXPECT_TRUE(service.LastError().contains("sondel-regsvr")) << service.LastError().toStdString();
  EXPECT_TRUE(service.ServiceStop());
  EXPECT_TRUE(service.ServiceStop());
}

// One scan a minute and no history; EnginePort reads the port the engine logged after each start.
TEST_F(HostTest, StartStopAndStartAgainServeTheProtocol) {
  RegisterEngine();
  ConfigureEngine(60, 0);
  TRfTCPClientConnection client;
  QStringList version;

  TRFDataLogService service;
  ASSERT_TRUE(service.ServiceStart()) << service.LastError().toStdString();
  ASSERT_NE(EnginePort(), 0);
  client.SetServer("127.0.0.1", EnginePort());
  // A second start while running returns false and leaves the first engine serving.
  EXPECT_FALSE(service.ServiceStart()) << "a second start keeps the running engine";
  EXPECT_TRUE(service.Running());
  EXPECT_TRUE(client.GetVersion(version, ""));
  QStringList status;
  ASSERT_TRUE(client.GetStatus(status));
  EXPECT_TRUE(status.join('\n').contains("service " + TRFDataLogService::HostVersion()));

  EXPECT_TRUE(service.ServiceStop());
  EXPECT_FALSE(client.GetVersion(version, "")) << "nothing listens after the stop";

  ASSERT_TRUE(service.ServiceStart()) << service.LastError().toStdString();
  // The restarted engine may listen on another port the system picked, so the client is pointed at
  // it again.
  client.SetServer("127.0.0.1", EnginePort());
  EXPECT_TRUE(client.GetVersion(version, ""));
  EXPECT_EQ(version, QStringList({"3", "4", "0", "1460"}));
  EXPECT_TRUE(service.ServiceStop());
}

TEST_F(HostTest, EngineThatCannotListenFailsTheStart) {
  RegisterEngine();
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  ConfigureEngine(60, 0);
  // Set after ConfigureEngine, which resets the system port to 0. The engine then asks for the
  // port held by taken, and the start fails.
  gSondelSettings->SetSystemPort(taken.serverPort());
  TRFDataLogService service;
  EXPECT_FALSE(service.ServiceStart());
  EXPECT_FALSE(service.Running());
  EXPECT_TRUE(service.LastError().contains("did not start")) << service.LastError().toStdString();
}
