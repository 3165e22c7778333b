#pragma once
// Identities of the engine library's type library: what a client needs to
// create the Velquist object and call IVelquist.
#include "platform/com.h"

inline constexpr TGUID LIBID_VelquistEngine = {
    0x562ECDB2, 0xB5B5, 0x4839, {0xBA, 0xF5, 0xB5, 0xCD, 0x2D, 0xD2, 0x94, 0xCD}};
inline constexpr TGUID IID_IVelquist = {0x067B26BB, 0x772B, 0x4DE5, {0x98, 0x48, 0xE0, 0x89, 0xA2, 0x14, 0x2D, 0xC7}};
inline constexpr TGUID CLSID_Velquist = {0x8423BEB8, 0xB75F, 0x4A27, {0x80, 0xF1, 0xDC, 0x47, 0xA1, 0x07, 0x13, 0xA3}};

inline constexpr const char* kVelquistProgId = "VelquistEngine.Velquist";
inline constexpr const char* kVelquistTypeLibVersion = "1.0";

// Interface for Velquist Object (automation compatible, derives from IUnknown).
struct IVelquist : IUnknown {
  virtual HRESULT Start() = 0;  // member id 101
  virtual HRESULT Stop() = 0;   // member id 102
};
