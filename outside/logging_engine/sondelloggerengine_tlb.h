#pragma once
// Identifiers and interface of the logging engine component, as the service
// host creates and drives it.
#include "platform/com.h"

// {E0DA3712-F050-4A31-9F60-1746CC4E7F6C}
inline constexpr TGUID CLASS_SondelLoggerEngine = {
    0xE0DA3712, 0xF050, 0x4A31, {0x9F, 0x60, 0x17, 0x46, 0xCC, 0x4E, 0x7F, 0x6C}};
// {629F13DF-A562-4E5E-988C-055BE5F1109B}
inline constexpr TGUID IID_ISondelServer = {
    0x629F13DF, 0xA562, 0x4E5E, {0x98, 0x8C, 0x05, 0x5B, 0xE5, 0xF1, 0x10, 0x9B}};

// Slot order after the base interface is part of the contract.
struct ISondelServer : IUnknown {
  virtual HRESULT StartServer() = 0;
  virtual HRESULT StopServer() = 0;
  virtual HRESULT SetServiceVersion(const char* version) = 0;  // 8-bit, zero-terminated
  virtual HRESULT SetEngineVersion(const char* version) = 0;

 protected:
  ~ISondelServer() = default;
};

// File name of the component library beside the service host.
inline constexpr char kSondelLoggerEngineLibrary[] = "libSondelLoggerEngine.so";
