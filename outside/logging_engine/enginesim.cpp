/*
 * Produces the readings and receiver records of simulated transmitters as pure functions of the
 * transmitter and the time, so the same minute always yields the same bytes. SimulateReading
 * hashes the serial with the minute, or with an hour or 90-minute block, to pick signal figures,
 * dropouts and sensor values around a daily sine curve. BuildTxModRecord packs one reading into a
 * fixed 55-byte channel record. BuildTransmitterTable joins those records for every slot of a
 * receiver.
 */
#include "outside/logging_engine/enginesim.h"

#include <cmath>

#include "platform/ansi.h"

namespace {
quint64 Mix(quint64 x) {  // splitmix64 finaliser
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Mixes the serial, a time slot and a salt into one 64-bit value. Each salt gives an independent
// stream for the same transmitter and slot; callers pass a minute, a 60-minute block or a
// 90-minute block as the slot.
quint64 Hash(quint32 serial, qint64 slot, quint64 salt) {
  return Mix(Mix(quint64(serial) * 0x100000001b3ull ^ salt) ^ quint64(slot));
}

// Only the lowest five decimal digits of the hash count, so results move in steps of 0.00001.
// Callers shift the hash first to draw several independent values from one hash.
double Unit(quint64 h) { return double(h % 100000) / 100000.0; }  // [0, 1)

// Rounds to one decimal place: 4.26 gives 4.3 and -20.04 gives -20.0.
double Tenths(double v) { return std::round(v * 10.0) / 10.0; }

// Centre and daily swing of the primary value, then of the second value, which only the
// temperature/humidity kind uses.
struct TKindModel {
  double base1, swing1, base2, swing2;
};

TKindModel Model(TSimKind k) {
  switch (k) {
    case TSimKind::Red:
      return {4.0, 1.5, 0, 0};
    case TSimKind::Blue:
      return {-20.0, 1.5, 0, 0};
    case TSimKind::TempHumidity:
      return {21.0, 2.0, 45.0, 8.0};
    case TSimKind::Pressure:
      return {14.7, 0.3, 0, 0};
    case TSimKind::Voltage:
      return {12.2, 0.2, 0, 0};
    case TSimKind::Rtd:
      return {85.0, 5.0, 0, 0};
  }
  return {};
}

void Put16(QByteArray& b, int at, int v) {
  b[at] = char((v >> 8) & 0xff);
  b[at + 1] = char(v & 0xff);
}
}  // namespace

quint8 SimTypeCode(const TSimTransmitter& tx) {
  quint8 code = 0;
  switch (tx.kind) {
    case TSimKind::Red:
      code = 16;
      break;
    case TSimKind::Blue:
      code = 48;
      break;
    case TSimKind::TempHumidity:
      code = 40;
      break;
    case TSimKind::Pressure:
      code = 64;
      break;
    case TSimKind::Voltage:
      code = 56;
      break;
    case TSimKind::Rtd:
      code = 36;
      break;
  }
  // Low battery sets bit 0, so 16 becomes 17; the voltage kind never carries this bit.
  if (tx.lowBattery && tx.kind != TSimKind::Voltage) code |= 1;
  return code;
}

TSimReading SimulateReading(const TSimTransmitter& tx, TDateTime when) {
  TSimReading r;
  r.typeCode = SimTypeCode(tx);
  switch (r.typeCode) {  // the size byte the receiver reports per type code
    case 16:
    case 48:
      r.size = 2;
      break;
    case 17:
    case 49:
    case 36:
    case 37:
      r.size = 4;
      break;
    case 40:
      r.size = 6;
      break;
    case 41:
    case 56:
      r.size = 8;
      break;
    default:
      r.size = 0;
      break;
  }
  // Turns the day number into whole minutes: when = 100.5 gives minute 144720. Every call within
  // that minute therefore yields the same reading.
  const qint64 minute = qint64(std::floor(when * 1440.0));
  const quint64 h = Hash(tx.serial, minute, 1);
  // The SNR falls in 22..41 and the noise in 150..163. The battery reads 2.35..2.40 V when low and
  // 3.0..3.1 V otherwise.
  r.snr = quint8(22 + h % 20);
  r.noise = quint8(150 + (h >> 8) % 14);
  r.battery = tx.lowBattery ? 2.35 + 0.05 * Unit(h >> 16) : 3.0 + 0.1 * Unit(h >> 16);
  // A flaky transmitter goes silent for whole 90-minute blocks, about one block in five. Any
  // transmitter loses about one minute in 53.
  const bool silent = tx.flaky && Hash(tx.serial, minute / 90, 2) % 5 == 0;
  const bool lost = h % 53 == 0;
  if (silent || lost) {
    r.state = 2;
    r.led = 2;
    return r;
  }
  r.state = 1;
  r.led = 1;
  const TKindModel m = Model(tx.kind);
  const double day = when - std::floor(when);
  // The serial adds a fixed offset of 0 to 2.4. The sine peaks when day - 0.3 = 0.25, that is at
  // day fraction 0.55.
  const double offset = double(tx.serial % 7) * 0.4;
  const double wave = std::sin(2.0 * M_PI * (day - 0.3));
  // Now and then a door stays open for an hour: a real excursion to alarm on.
  const bool excursion =
      (tx.kind == TSimKind::Red || tx.kind == TSimKind::TempHumidity) && Hash(tx.serial, minute / 60, 3) % 23 == 0;
  // Example: a Red transmitter with serial 10 at day fraction 0.55 gives 4 + 1.2 + 1.5 = 6.7, plus
  // or minus 0.2 of noise, and 7.5 more during an excursion.
  r.value1 = Tenths(m.base1 + offset + m.swing1 * wave + (Unit(h >> 24) - 0.5) * 0.4 + (excursion ? 7.5 : 0));
  if (tx.kind == TSimKind::TempHumidity)
    r.value2 = Tenths(m.base2 - m.swing2 * wave + (Unit(h >> 32) - 0.5) * 2.0 + (excursion ? 12 : 0));
  return r;
}

// The record has the serial little-endian in bytes 0-3 and up to 19 name bytes from byte 4, so
// byte 23 stays zero. It then holds the LED, the count little-endian, the type code and the size.
// Data starts at 29, and the SNR and noise sit in bytes 53 and 54.
QByteArray BuildTxModRecord(const TSimTransmitter* tx, const TSimReading& r, quint16 count) {
  QByteArray b(55, '\0');
  if (!tx) return b;
  const quint32 sn = tx->serial;
  for (int i = 0; i < 4; ++i) b[i] = char((sn >> (8 * i)) & 0xff);
  const QByteArray name = ToAnsi(tx->name).left(19);
  for (int i = 0; i < name.size(); ++i) b[4 + i] = name[i];
  b[24] = char(r.led);
  b[25] = char(count & 0xff);
  b[26] = char(count >> 8);
  b[27] = char(r.typeCode);
  b[28] = char(r.size);
  const int data = 29;
  // The battery is stored in hundredths: 3.05 V becomes 305.
  const int battery = int(std::lround(r.battery * 100));
  switch (tx->kind) {
    case TSimKind::Red:
    case TSimKind::Blue:
    case TSimKind::Rtd:
      // Values are stored big-endian in tenths through Put16, which keeps the low 16 bits. So
      // -20.0 becomes -200, written as 0xFF 0x38.
      Put16(b, data + 0, int(std::lround(r.value1 * 10)));
      Put16(b, data + 2, battery);
      break;
    case TSimKind::TempHumidity:
      Put16(b, data + 0, int(std::lround(r.value1 * 10)));
      Put16(b, data + 2, int(std::lround(r.value2 * 10)));
      Put16(b, data + 6, battery);
      break;
    case TSimKind::Pressure:
      Put16(b, data + 2, battery);
      Put16(b, data + 6, int(std::lround(r.value1 * 10)));
      break;
    case TSimKind::Voltage:
      Put16(b, data + 2, int(std::lround(r.value1 * 10)));
      break;
  }
  b[53] = char(r.snr);
  b[54] = char(r.noise);
  return b;
}

QByteArray BuildTransmitterTable(const TSimReceiver& rx, TDateTime when) {
  QByteArray table;
  // The count is the minute number cut to 16 bits, so it wraps every 65536 minutes.
  const quint16 count = quint16(qint64(std::floor(when * 1440.0)) & 0xffff);
  for (int ch = 1; ch <= rx.SlotCount(); ++ch) {
    const TSimTransmitter* tx = rx.OnChannel(ch);
    // A free slot gets an all-zero record, so the table is always 55 bytes times SlotCount.
    table += BuildTxModRecord(tx, tx ? SimulateReading(*tx, when) : TSimReading{}, count);
  }
  return table;
}
