#pragma once
// A logging object that keeps its lines in memory, and a scripted logging
// service for the bridge's inquiries.
#include "engine/sondelutility_tlb.h"

#include "webalarm_test_support.h"

#include <QStringList>
#include <mutex>

namespace bridge_test {

class TMemoryLog final : public ISondelLog {
 public:
  HRESULT QueryInterface(const TGUID& aIID, void** aOut) override {
    if (aIID == IID_IUnknown || aIID == IID_ISondelLog) {
      *aOut = static_cast<ISondelLog*>(this);
      AddRef();
      return S_OK;
    }
    *aOut = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++fRefs; }
  uint32_t Release() override { return --fRefs; }  // owned by the test
  HRESULT LogText(const char* aLogName, const char* aText) override {
    Lines << QString::fromLatin1(aLogName) + QStringLiteral(": ") + QString::fromLatin1(aText);
    return S_OK;
  }
  HRESULT OpenLog(const char* aLogName, const char* aFilePath) override {
    Opened << QString::fromLatin1(aLogName) + QStringLiteral(" ") + QString::fromLatin1(aFilePath);
    return S_OK;
  }

  QStringList Lines;
  QStringList Opened;
  uint32_t fRefs = 0;
};

// Answers "RCVRS" and "TXS" with the given reply lines after a greeting and
// records the command lines it received.
class TLoggingService {
 public:
  TLoggingService(QByteArray aReceivers, QByteArray aTransmitters)
      : fServer([this, r = std::move(aReceivers), t = std::move(aTransmitters)](QTcpSocket& s) {
          webalarm_test::TScriptedServer::Send(s, "Sondel logging service\r\n");
          const QByteArray command = webalarm_test::TScriptedServer::ReadLine(s);
          {
            std::lock_guard<std::mutex> lock(fMutex);
            fCommands << QString::fromLatin1(command);
          }
          webalarm_test::TScriptedServer::Send(s, command.startsWith("RCVRS") ? r : t);
        }) {}
  quint16 Port() const { return fServer.Port(); }
  QStringList Commands() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCommands;
  }

 private:
  std::mutex fMutex;
  QStringList fCommands;
  webalarm_test::TScriptedServer fServer;
};

}  // namespace bridge_test
