#pragma once
// A logging object that keeps its lines in memory, and a scripted logging
// service for the bridge's inquiries.
#include "engine/sondelutility_tlb.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/loggingservicepeer.h"
#include "tests/support/webalarmserviceprocess.h"

#include <QStringList>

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

// Answers "RCVRS" and "TXS" with the given reply lines after a greeting, then
// closes, and records the command lines it received.
class TLoggingService : public TLoggingServicePeer {
 public:
  TLoggingService(const QByteArray& aReceivers, const QByteArray& aTransmitters) {
    SetReply("RCVRS", aReceivers, TScriptedExchange::TEnd::Close);
    SetReply("TXS", aTransmitters, TScriptedExchange::TEnd::Close);
  }
};

}  // namespace bridge_test
