#pragma once
// The typed values of a data file: a one-byte tag, then the payload
// (little-endian). The reader works on bytes in memory from a cursor, so a
// position can be noted and returned to exactly; a false result is a format
// error (wrong tag for the kind asked for, or a value cut off by the end).

#include <cstdint>
#include <cstring>

#include <QByteArray>

enum TRFValueTag : uint8_t {
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaLString = 12,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// Text as read: ANSI bytes, either in the file itself or converted.
struct TRFText {
  const char* data = nullptr;
  int64_t size = 0;
  QByteArray storage;  // holds converted text (wide or UTF-8 tags)
};

class TRFValueReader {
 public:
  TRFValueReader() = default;
  TRFValueReader(const uint8_t* data, int64_t size) : fData(data), fSize(size) {}

  int64_t Position() const { return fPos; }
  void SetPosition(int64_t pos) { fPos = pos; }
  int64_t Size() const { return fSize; }
  bool AtEnd() const { return fPos >= fSize; }
  // The bytes from the cursor on, for a reader of a whole record that
  // checks every tag and length itself before it skips past them.
  const uint8_t* Cursor() const { return fData + fPos; }
  int64_t Left() const { return fSize - fPos; }
  void Skip(int64_t count) { fPos += count; }

  // The forms a scan mostly holds are read in line: a file is millions of
  // these values, and the walks decode each scan again.
  bool ReadInteger(int32_t& value) {  // tags 2, 3, 4
    if (Have(2) && fData[fPos] == vaInt8) {
      value = int8_t(fData[fPos + 1]);
      fPos += 2;
      return true;
    }
    return ReadIntegerAny(value);
  }
  bool ReadFloat(double& value) {  // tags 2, 3, 4, 19, 5, 21
    if (Have(9) && fData[fPos] == vaDouble) {
      std::memcpy(&value, fData + fPos + 1, sizeof value);  // little-endian, as is this machine
      fPos += 9;
      return true;
    }
    return ReadFloatAny(value);
  }
  bool ReadDate(double& value);    // tags 2, 3, 4, 19, 17
  bool ReadString(TRFText& text);  // tags 6, 12, 18, 20
  bool ReadChar(uint8_t& value) {  // a string of exactly one character
    if (Have(3) && fData[fPos] == vaString && fData[fPos + 1] == 1) {
      value = fData[fPos + 2];
      fPos += 3;
      return true;
    }
    return ReadCharAny(value);
  }
  bool ReadRaw(void* out, int64_t count);

  static double ExtendedToDouble(const uint8_t bytes[10]);
  static void DoubleToExtended(double value, uint8_t bytes[10]);

 private:
  bool Have(int64_t count) const { return count >= 0 && count <= fSize - fPos; }
  bool ReadIntegerTagged(uint8_t tag, int64_t& value);
  bool ReadIntegerAny(int32_t& value);
  bool ReadFloatAny(double& value);
  bool ReadCharAny(uint8_t& value);
  const uint8_t* fData = nullptr;
  int64_t fSize = 0;
  int64_t fPos = 0;
};

// Encoders of the same values, used by the writer and by tests.
namespace RFValue {
void Integer(QByteArray& out, int32_t value);  // smallest integer tag
void Int8(QByteArray& out, int8_t value);
void Int16(QByteArray& out, int16_t value);
void Int32(QByteArray& out, int32_t value);
void Int64(QByteArray& out, int64_t value);
void Double(QByteArray& out, double value);             // tag 21
void Extended(QByteArray& out, double value);           // tag 5
void Date(QByteArray& out, double dayNumber);           // tag 17
void String(QByteArray& out, const QByteArray& ansi);   // tag 6, or 12 when longer than 255
void LString(QByteArray& out, const QByteArray& ansi);  // tag 12
void WString(QByteArray& out, const QString& text);     // tag 18
void UTF8String(QByteArray& out, const QString& text);  // tag 20
void Char(QByteArray& out, uint8_t value);              // tag 6, one byte
}  // namespace RFValue
