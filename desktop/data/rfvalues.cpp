/*
 * Decodes and encodes the tagged values of a data file. Each Read method checks the tag at the
 * cursor and, through Have, that the whole payload is there. On a mismatch it returns false with
 * the cursor where it started, so a caller can try another kind at the same position. The header's
 * in-line fast paths fall back to the Any methods here, which share ReadIntegerTagged for the
 * integer widths.
 */
#include "desktop/data/rfvalues.h"

#include <cmath>
#include <cstring>

#include <QString>

#include "platform/ansi.h"

namespace {
template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;  // the files are little-endian, as is this machine
}

template <class T>
void Append(QByteArray& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Largest text a length field may announce before any check against the
// bytes that are really there.
constexpr int64_t kMaxLength = INT32_MAX;
}  // namespace

// A negative count, or one past the end, fails before any copy and leaves the cursor alone; with
// zero, out is never touched.
bool TRFValueReader::ReadRaw(void* out, int64_t count) {
  if (!Have(count)) return false;
  if (count) std::memcpy(out, fData + fPos, size_t(count));
  fPos += count;
  return true;
}

// The caller has already consumed the tag byte, and the cursor moves only on success. Each width
// is sign-extended, e.g. tag 3 with bytes FE FF gives -2.
bool TRFValueReader::ReadIntegerTagged(uint8_t tag, int64_t& value) {
  switch (tag) {
    case vaInt8:
      if (!Have(1)) return false;
      value = int8_t(fData[fPos]);
      fPos += 1;
      return true;
    case vaInt16:
      if (!Have(2)) return false;
      value = Load<int16_t>(fData + fPos);
      fPos += 2;
      return true;
    case vaInt32:
      if (!Have(4)) return false;
      value = Load<int32_t>(fData + fPos);
      fPos += 4;
      return true;
    case vaInt64:
      if (!Have(8)) return false;
      value = Load<int64_t>(fData + fPos);
      fPos += 8;
      return true;
    default:
      return false;
  }
}

// Only the 8, 16 and 32-bit tags are taken, so the cast to int32_t never loses bits; a 64-bit
// value fails instead of being cut.
bool TRFValueReader::ReadIntegerAny(int32_t& value) {
  if (!Have(1)) return false;
  const uint8_t tag = fData[fPos];
  if (tag != vaInt8 && tag != vaInt16 && tag != vaInt32) return false;
  const int64_t start = fPos++;
  int64_t v = 0;
  if (!ReadIntegerTagged(tag, v)) {
    fPos = start;
    return false;
  }
  value = int32_t(v);
  return true;
}

// Any integer width, the 10-byte extended or the 8-byte double becomes a double. Every failing
// case, an unknown tag included, puts the cursor back on the tag.
bool TRFValueReader::ReadFloatAny(double& value) {
  if (!Have(1)) return false;
  const uint8_t tag = fData[fPos];
  const int64_t start = fPos++;
  int64_t i = 0;
  switch (tag) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      if (!ReadIntegerTagged(tag, i)) break;
      value = double(i);
      return true;
    case vaExtended:
      if (!Have(10)) break;
      value = ExtendedToDouble(fData + fPos);
      fPos += 10;
      return true;
    case vaDouble:
      if (!Have(8)) break;
      value = Load<double>(fData + fPos);
      fPos += 8;
      return true;
    default:
      break;
  }
  fPos = start;
  return false;
}

// Like ReadFloatAny, but the date tag takes the place of extended and double, and an integer
// counts as a whole day number.
bool TRFValueReader::ReadDate(double& value) {
  if (!Have(1)) return false;
  const uint8_t tag = fData[fPos];
  const int64_t start = fPos++;
  int64_t i = 0;
  switch (tag) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      if (!ReadIntegerTagged(tag, i)) break;
      value = double(i);
      return true;
    case vaDate:
      if (!Have(8)) break;
      value = Load<double>(fData + fPos);
      fPos += 8;
      return true;
    default:
      break;
  }
  fPos = start;
  return false;
}

// For tags 6 and 12, text points into the file's own bytes and stays valid only while they do.
// Tags 18 and 20 are converted with ToAnsi into text.storage, which data then points into, so size
// is the converted length, not n.
bool TRFValueReader::ReadString(TRFText& text) {
  if (!Have(1)) return false;
  const uint8_t tag = fData[fPos];
  const int64_t start = fPos++;
  int64_t n = -1;
  if (tag == vaString) {
    if (Have(1)) n = fData[fPos++];
  } else if (tag == vaLString || tag == vaWString || tag == vaUTF8String) {
    if (Have(4)) {
      n = Load<int32_t>(fData + fPos);
      fPos += 4;
    }
  }
  // n stays -1 for an unknown tag or a cut-off length field; a negative four-byte length also
  // fails here.
  if (n < 0 || n > kMaxLength) {
    fPos = start;
    return false;
  }
  // Every length is checked against the bytes left before anything is
  // allocated or copied.
  const int64_t bytes = tag == vaWString ? n * 2 : n;
  // With n at most INT32_MAX the doubled wide size cannot overflow; e.g. 3 wide characters need 6
  // bytes left.
  if (!Have(bytes)) {
    fPos = start;
    return false;
  }
  const char* p = reinterpret_cast<const char*>(fData + fPos);
  fPos += bytes;
  if (tag == vaString || tag == vaLString) {
    text.storage.clear();
    text.data = p;
    text.size = n;
    return true;
  }
  QString wide;
  if (tag == vaWString) {
    // The file gives no alignment: copy the code units instead of casting.
    wide = QString(qsizetype(n), Qt::Uninitialized);
    if (n) std::memcpy(wide.data(), p, size_t(bytes));
  } else {
    wide = QString::fromUtf8(p, qsizetype(n));
  }
  text.storage = ToAnsi(wide);
  text.data = text.storage.constData();
  text.size = text.storage.size();
  return true;
}

// Goes through ReadString, so a wide or UTF-8 string of one character is accepted too; the length
// tested is the one after conversion.
bool TRFValueReader::ReadCharAny(uint8_t& value) {
  const int64_t start = fPos;
  TRFText text;
  if (!ReadString(text) || text.size != 1) {
    fPos = start;
    return false;
  }
  value = uint8_t(text.data[0]);
  return true;
}

// Eight bytes of mantissa with an explicit leading bit, then 15 bits of exponent and the sign bit.
// An all-ones exponent means infinity when only the top mantissa bit may be set, and NaN
// otherwise; a zero mantissa gives a zero that keeps its sign.
double TRFValueReader::ExtendedToDouble(const uint8_t b[10]) {
  const uint64_t mantissa = Load<uint64_t>(b);
  const uint16_t se = uint16_t(b[8] | b[9] << 8);
  const bool negative = se & 0x8000;
  const int exponent = se & 0x7FFF;
  double v;
  // e.g. exponent 16383 with mantissa 2^63 gives 2^63 * 2^-63 = 1.0; exponent 0 is taken as 1, as
  // the format does for denormals.
  if (exponent == 0x7FFF) {
    v = (mantissa << 1) ? std::nan("") : HUGE_VAL;
  } else if (mantissa == 0) {
    v = 0.0;
  } else {
    // value = mantissa * 2^(exponent - 16383 - 63); one rounding (to double)
    v = std::ldexp(double(mantissa), (exponent ? exponent : 1) - 16383 - 63);
  }
  return negative ? -v : v;
}

// Every finite double fits without rounding. e.g. 1.0: frexp gives m = 0.5 and e = 1, so the
// mantissa is 2^63 and the exponent 16383. A NaN is written as one fixed NaN that keeps only its
// sign.
void TRFValueReader::DoubleToExtended(double value, uint8_t b[10]) {
  uint64_t mantissa = 0;
  int exponent = 0;
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ULL;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ULL;
  } else if (value != 0) {
    int e = 0;
    const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
    mantissa = uint64_t(std::ldexp(m, 64));             // exact: a double has 53 bits
    exponent = e - 1 + 16383;
  }
  std::memcpy(b, &mantissa, 8);
  const uint16_t se = uint16_t(exponent | (negative ? 0x8000 : 0));
  b[8] = uint8_t(se);
  b[9] = uint8_t(se >> 8);
}

namespace RFValue {
void Int8(QByteArray& out, int8_t value) {
  out.append(char(vaInt8));
  Append(out, value);
}
void Int16(QByteArray& out, int16_t value) {
  out.append(char(vaInt16));
  Append(out, value);
}
void Int32(QByteArray& out, int32_t value) {
  out.append(char(vaInt32));
  Append(out, value);
}
void Int64(QByteArray& out, int64_t value) {
  out.append(char(vaInt64));
  Append(out, value);
}
// e.g. 200 falls outside -128..127 and takes tag 3 with two bytes; 40000 takes tag 4.
void Integer(QByteArray& out, int32_t value) {
  if (value >= -128 && value <= 127)
    Int8(out, int8_t(value));
  else if (value >= -32768 && value <= 32767)
    Int16(out, int16_t(value));
  else
    Int32(out, value);
}
void Double(QByteArray& out, double value) {
  out.append(char(vaDouble));
  Append(out, value);
}
void Extended(QByteArray& out, double value) {
  uint8_t b[10];
  TRFValueReader::DoubleToExtended(value, b);
  out.append(char(vaExtended));
  out.append(reinterpret_cast<const char*>(b), 10);
}
void Date(QByteArray& out, double dayNumber) {
  out.append(char(vaDate));
  Append(out, dayNumber);
}
void LString(QByteArray& out, const QByteArray& ansi) {
  out.append(char(vaLString));
  Append(out, int32_t(ansi.size()));
  out.append(ansi);
}
void String(QByteArray& out, const QByteArray& ansi) {
  if (ansi.size() > 255) return LString(out, ansi);
  out.append(char(vaString));
  out.append(char(uint8_t(ansi.size())));
  out.append(ansi);
}
// The length counts UTF-16 code units, the unit that ReadString doubles to get bytes.
void WString(QByteArray& out, const QString& text) {
  out.append(char(vaWString));
  Append(out, int32_t(text.size()));
  out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
void UTF8String(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  out.append(char(vaUTF8String));
  Append(out, int32_t(utf8.size()));
  out.append(utf8);
}
void Char(QByteArray& out, uint8_t value) {
  out.append(char(vaString));
  out.append(char(1));
  out.append(char(value));
}
}  // namespace RFValue
