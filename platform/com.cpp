/*
 * Converts 128-bit class and interface identifiers to and from their braced hex text and compares
 * them. It also turns HRESULT codes into readable text and finds the file behind a loaded address.
 * FromString and ToString round-trip: text parsed in any case comes back upper case with braces.
 */
#include "platform/com.h"

#include <cstring>

#include <dlfcn.h>

#include <QFileInfo>
#include <QRegularExpression>

const TGUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TGUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool TGUID::FromString(const QString& text, TGUID& out) {
  static const QRegularExpression kForm(QStringLiteral(
      "^\\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\\}?$"));
  const QString t = text.trimmed();
  const auto m = kForm.match(t);
  // The pattern makes each brace optional on its own, so this rejects text with only one brace,
  // such as "{…-…" without the closing "}".
  if (!m.hasMatch() || t.startsWith(QLatin1Char('{')) != t.endsWith(QLatin1Char('}'))) return false;
  TGUID g;
  g.D1 = m.captured(1).toUInt(nullptr, 16);
  g.D2 = uint16_t(m.captured(2).toUInt(nullptr, 16));
  g.D3 = uint16_t(m.captured(3).toUInt(nullptr, 16));
  // Groups 4 and 5 together hold 4 + 12 = 16 hex digits, which are copied as 8 bytes into D4 in
  // text order. D1 to D3 are read as numbers instead.
  const QByteArray tail = QByteArray::fromHex((m.captured(4) + m.captured(5)).toLatin1());
  std::memcpy(g.D4, tail.constData(), 8);
  out = g;
  return true;
}

QString TGUID::ToString() const {
  // A width and base 16 give zero-padded hex, e.g. D2 = 0x1A becomes "001a" before the final
  // upper-casing.
  QString s = QStringLiteral("{%1-%2-%3-")
                  .arg(D1, 8, 16, QLatin1Char('0'))
                  .arg(D2, 4, 16, QLatin1Char('0'))
                  .arg(D3, 4, 16, QLatin1Char('0'));
  for (int i = 0; i < 8; ++i) {
    // The hyphen falls after the first two bytes of D4, matching the 4-then-12 digit split that
    // FromString accepts.
    if (i == 2) s += QLatin1Char('-');
    s += QStringLiteral("%1").arg(D4[i], 2, 16, QLatin1Char('0'));
  }
  return (s + QLatin1Char('}')).toUpper();
}

bool TGUID::IsNull() const { return *this == TGUID(); }

bool operator==(const TGUID& a, const TGUID& b) {
  // D4 is compared byte by byte over all 8 bytes.
  return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && std::memcmp(a.D4, b.D4, 8) == 0;
}

// Known codes get a phrase plus the hex code; any other code gives only "Error 0x…".
QString ComErrorText(HRESULT hr) {
  const char* text = nullptr;
  switch (hr) {
    case S_OK:
      text = "Success";
      break;
    case S_FALSE:
      text = "Success (false)";
      break;
    case E_NOINTERFACE:
      text = "No such interface supported";
      break;
    case E_POINTER:
      text = "Invalid pointer";
      break;
    case E_FAIL:
      text = "Unspecified error";
      break;
    case E_ACCESSDENIED:
      text = "Access is denied";
      break;
    case E_OUTOFMEMORY:
      text = "Out of memory";
      break;
    case E_INVALIDARG:
      text = "The parameter is incorrect";
      break;
    case CLASS_E_NOAGGREGATION:
      text = "Class does not support aggregation";
      break;
    case CLASS_E_CLASSNOTAVAILABLE:
      text = "Class factory cannot supply requested class";
      break;
    case REGDB_E_CLASSNOTREG:
      text = "Class not registered";
      break;
    case CO_E_DLLNOTFOUND:
      text = "Library for the class not found";
      break;
    case CO_E_ERRORINDLL:
      text = "Error in the library for the class";
      break;
    case SELFREG_E_CLASS:
      text = "Could not register the class";
      break;
    case SELFREG_E_TYPELIB:
      text = "Could not register the type library";
      break;
    default:
      break;
  }
  // toUpper would also turn the prefix into "0X", and the replace puts back "0x". For example,
  // E_FAIL becomes "Unspecified error (0x80004005)".
  const QString code = QStringLiteral("0x%1")
                           .arg(quint32(hr), 8, 16, QLatin1Char('0'))
                           .toUpper()
                           .replace(QLatin1String("0X"), QLatin1String("0x"));
  return text ? QStringLiteral("%1 (%2)").arg(QLatin1String(text), code) : QStringLiteral("Error %1").arg(code);
}

// dladdr names the loaded object that holds the address. If the canonical path comes back empty,
// the absolute path is returned instead. A null address or a failed lookup gives "".
QString ComModulePath(void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return QString();
  const QFileInfo fi(QString::fromLocal8Bit(info.dli_fname));
  const QString canonical = fi.canonicalFilePath();
  return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}
