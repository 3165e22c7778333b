#pragma once
// Fixed byte images of one channel reading. Scan checksums are taken over
// these images, so every byte (padding included) is part of the file format.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>

inline constexpr int kTHNameMax = 20;  // characters after the length byte

// Current layout, 56 bytes.
struct TTHData {
  uint8_t name[21];  // length byte (0..20) + 20 character bytes
  uint8_t pad1[3];
  int32_t serialNumber;  // 0: channel empty
  uint8_t LEDstate;      // TTxModState code
  uint8_t Port;          // sensor type code
  uint8_t SNR;
  uint8_t Noise;
  double Temperature;
  double relativeHumidity;
  uint8_t size;
  uint8_t pad2[7];

  // Name as stored: at most 20 bytes, the rest of the field zeroed.
  void SetName(const char* bytes, size_t length) {
    if (length > size_t(kTHNameMax)) length = kTHNameMax;
    std::memset(name, 0, sizeof name);
    name[0] = uint8_t(length);
    if (length) std::memcpy(name + 1, bytes, length);
  }
  void SetName(const QByteArray& ansi) { SetName(ansi.constData(), size_t(ansi.size())); }
  QByteArray NameBytes() const {
    const int n = name[0] > kTHNameMax ? kTHNameMax : name[0];
    return QByteArray(reinterpret_cast<const char*>(name + 1), n);
  }
};

// Earlier layout: the first 48 bytes of TTHData.
struct TTHData_V2 {
  uint8_t name[21];
  uint8_t pad1[3];
  int32_t serialNumber;
  uint8_t LEDstate;
  uint8_t Port;
  uint8_t SNR;
  uint8_t Noise;
  double Temperature;
  double relativeHumidity;

  void SetName(const char* bytes, size_t length) {
    if (length > size_t(kTHNameMax)) length = kTHNameMax;
    std::memset(name, 0, sizeof name);
    name[0] = uint8_t(length);
    if (length) std::memcpy(name + 1, bytes, length);
  }
};

// Oldest layout: kept zeroed in every buffer, read by nobody.
struct TTHDataOld {
  uint8_t bytes[40];
};

// Magnitude and phase; nothing fills them, the spreadsheet export reads them.
struct TCSData {
  double magnitude;
  double phase;
};

static_assert(sizeof(TTHData) == 56);
static_assert(offsetof(TTHData, name) == 0);
static_assert(offsetof(TTHData, serialNumber) == 24);
static_assert(offsetof(TTHData, LEDstate) == 28);
static_assert(offsetof(TTHData, Port) == 29);
static_assert(offsetof(TTHData, SNR) == 30);
static_assert(offsetof(TTHData, Noise) == 31);
static_assert(offsetof(TTHData, Temperature) == 32);
static_assert(offsetof(TTHData, relativeHumidity) == 40);
static_assert(offsetof(TTHData, size) == 48);
static_assert(sizeof(TTHData_V2) == 48);
static_assert(offsetof(TTHData_V2, serialNumber) == 24);
static_assert(offsetof(TTHData_V2, Temperature) == 32);
static_assert(offsetof(TTHData_V2, relativeHumidity) == 40);
static_assert(sizeof(TTHDataOld) == 40);
static_assert(sizeof(TCSData) == 16);

// A block: 16-byte head (scan time, flag byte, zeros) and one record per channel.
template <class Rec, int N>
struct TSampleBlock {
  double time;
  uint8_t flag;
  uint8_t pad[7];
  Rec channels[N];
};

static_assert(sizeof(TSampleBlock<TTHData, 32>) == 1808);
static_assert(sizeof(TSampleBlock<TTHData, 8>) == 464);
static_assert(sizeof(TSampleBlock<TTHData_V2, 32>) == 1552);
static_assert(sizeof(TSampleBlock<TTHData_V2, 8>) == 400);
