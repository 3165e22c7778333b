#pragma once
// The SondelLog class of the outside logging library (SondelUtility): named
// logs, each appending time-stamped lines to its file.
#include "platform/com.h"

inline constexpr TGUID CLSID_SondelLog = {0xB6F18DE0, 0xB62D, 0x4876, {0xBF, 0x9E, 0x8A, 0x0C, 0x4B, 0x70, 0xB2, 0x29}};
inline constexpr TGUID IID_ISondelLog = {0x6DAFD975, 0xE1D5, 0x4869, {0xB2, 0xE7, 0x25, 0xDF, 0xE5, 0x91, 0xA3, 0xFA}};

struct ISondelLog : IUnknown {
  // Appends "yyyy-mm-dd hh:nn:ss text" to the named log; S_FALSE when the
  // log was never opened, E_FAIL when the file cannot be written.
  virtual HRESULT LogText(const char* aLogName, const char* aText) = 0;
  // Opens (or creates) the named log in that file, creating its folder.
  virtual HRESULT OpenLog(const char* aLogName, const char* aFilePath) = 0;
};
