/*
 * Declares the class, interface and type library ids, the program identifier, and the ITestCounter
 * interface of the test component, which adds Add and GetValue to IUnknown. The protected
 * destructor prevents deletion through an interface pointer, so objects end only through Release.
 */
#pragma once
// The small component library the tests load through CoCreateInstance.
#include "platform/com.h"

// {6F1D2C3B-4A59-4E68-9B7A-0C1D2E3F4A5B}
inline const TGUID CLSID_TestCounter = {0x6F1D2C3B, 0x4A59, 0x4E68, {0x9B, 0x7A, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};
// {0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}
inline const TGUID IID_ITestCounter = {0x0A1B2C3D, 0x4E5F, 0x4A6B, {0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D}};
// {11111111-2222-4333-8444-555555555555}
inline const TGUID LIBID_TestCounter = {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
inline constexpr const char* kTestCounterProgId = "SondelTest.Counter";

struct ITestCounter : IUnknown {
  virtual HRESULT Add(int32_t delta) = 0;
  virtual HRESULT GetValue(int32_t* value) = 0;

 protected:
  ~ITestCounter() = default;
};
