/*
 * Implements the settings store. Each typed accessor splits its key, reads "SettingsMode" from the
 * INI file to learn where values live now, and dispatches through a table of member pointers to
 * the registry or INI reader or writer for its type. A registry read falls back to the default
 * whenever the key, the value or its type is missing. Protected values are coded with the store
 * key loaded at construction and marked with a prefix, so plain text entered by hand still reads
 * back.
 */
#include "common/sondelsettings.h"

#include "common/inifile.h"
#include "common/storekey.h"
#include "nvlib/nvcrypt2.h"
#include "platform/ansi.h"
#include "platform/apppath.h"
#include "platform/secretmemory.h"

#include <QFile>
#include <QtGlobal>
#include <tuple>
#include <type_traits>

namespace {

const QString kBaseKey = QStringLiteral("\\Software\\Nordvane\\Sondel");
const QString kDefaultIniSection = QStringLiteral("Desktop");
const QString kProtectedPrefix = QStringLiteral("X-PASS:");

// An empty section means the base key itself; "Alarm" means the base key plus "\Alarm".
QString KeyOf(const QString& section) { return section.isEmpty() ? kBaseKey : kBaseKey + u'\\' + section; }

// Reads one value of the registry: the key must exist, open for reading and
// hold the value with the right type; anything else gives the default.
template <class T, class Read>
T ReadRegistry(TRegistry& reg, const QString& key, const QString& name, const T& def, Read read) {
  T result = def;
  // CloseKey runs only after a successful open; a false ok, such as a value stored with another
  // type, leaves the default.
  if (reg.KeyExists(key) && reg.OpenKeyReadOnly(key)) {
    if (reg.ValueExists(name)) {
      bool ok = false;
      T v = read(name, &ok);
      if (ok) result = v;
    }
    reg.CloseKey();
  }
  return result;
}

// A write whose key cannot be opened (or created) is dropped.
template <class Write>
void WriteRegistry(TRegistry& reg, const QString& key, Write write) {
  // CloseKey runs even when the open fails.
  if (reg.OpenKey(key, true)) write();
  reg.CloseKey();
}

}  // namespace

// Set and reset by TSondelSettingsScope; null outside any scope.
TRfConfiguration* gSondelSettings = nullptr;

TRfConfiguration::TRfConfiguration() : fRegistry(gHiveRootSystem) {
  fSessionDataPath.clear();
  // A shipped default INI file is put in place on first start; an existing
  // file is never overwritten and a failed copy is ignored.
  const QString ini = IniFileName();
  const QString shipped = ::GetApplicationPath() + QStringLiteral("redist/sondel.ini");
  if (!QFile::exists(ini) && QFile::exists(shipped)) QFile::copy(shipped, ini);

  QString warning;
  // The store key is loaded once for every later protected read and write; a warning from loading
  // is logged and construction still goes on.
  fStoreKey = LoadStoreKey(&warning);
  if (!warning.isEmpty()) qWarning("%s", qPrintable(warning));
}

TRfConfiguration::~TRfConfiguration() { fRegistry.CloseKey(); }

QString TRfConfiguration::GetApplicationPath() const { return ::GetApplicationPath(); }

QString TRfConfiguration::IniFileName() const { return ::GetConfigPath() + QStringLiteral("sondel.ini"); }

TRfSettingsMode TRfConfiguration::GetSettingsMode() const {
  // A missing file or key reads as 1 (smReg), so values go to the registry until the INI file says
  // otherwise; any other number sends them to the INI file.
  return TRfSettingsMode(
      TIniFile(IniFileName()).ReadInteger(QStringLiteral("System"), QStringLiteral("SettingsMode"), 1));
}

void TRfConfiguration::SplitKey(const QString& key, QString& section, QString& name) {
  // Only the first backslash splits: "Tx12\Low\X" gives section "Tx12" and name "Low\X"; "Metric"
  // gives an empty section.
  const qsizetype slash = key.indexOf(u'\\');
  if (slash < 0) {
    section.clear();
    name = key;
  } else {
    section = key.left(slash);
    name = key.mid(slash + 1);
  }
}

// --- registry layer ---

QString TRfConfiguration::GetStringValueRegistry(const QString& section, const QString& name,
                                                 const QString& def) const {
  return ReadRegistry<QString>(fRegistry, KeyOf(section), name, def,
                               [this](const QString& n, bool* ok) { return fRegistry.ReadString(n, ok); });
}

void TRfConfiguration::SetStringValueRegistry(const QString& section, const QString& name, const QString& value) {
  WriteRegistry(fRegistry, KeyOf(section), [&] { fRegistry.WriteString(name, value); });
}

int TRfConfiguration::GetIntegerValueRegistry(const QString& section, const QString& name, int def) const {
  return ReadRegistry<int>(fRegistry, KeyOf(section), name, def,
                           [this](const QString& n, bool* ok) { return fRegistry.ReadInteger(n, ok); });
}

void TRfConfiguration::SetIntegerValueRegistry(const QString& section, const QString& name, int value) {
  WriteRegistry(fRegistry, KeyOf(section), [&] { fRegistry.WriteInteger(name, value); });
}

double TRfConfiguration::GetFloatValueRegistry(const QString& section, const QString& name, double def) const {
  return ReadRegistry<double>(fRegistry, KeyOf(section), name, def,
                              [this](const QString& n, bool* ok) { return fRegistry.ReadFloat(n, ok); });
}

void TRfConfiguration::SetFloatValueRegistry(const QString& section, const QString& name, double value) {
  WriteRegistry(fRegistry, KeyOf(section), [&] { fRegistry.WriteFloat(name, value); });
}

bool TRfConfiguration::GetBooleanValueRegistry(const QString& section, const QString& name, bool def) const {
  // Booleans are kept in the registry as the integers 1 and 0; any nonzero stored number reads as
  // true.
  return GetIntegerValueRegistry(section, name, def ? 1 : 0) != 0;
}

void TRfConfiguration::SetBooleanValueRegistry(const QString& section, const QString& name, bool value) {
  SetIntegerValueRegistry(section, name, value ? 1 : 0);
}

// --- INI layer ---

QString TRfConfiguration::GetStringValueINI(const QString& section, const QString& name, const QString& def) const {
  // Each INI accessor builds a new TIniFile from the path, so nothing is kept in this object
  // between calls.
  return TIniFile(IniFileName()).ReadString(section, name, def);
}

void TRfConfiguration::SetStringValueINI(const QString& section, const QString& name, const QString& value) {
  TIniFile(IniFileName()).WriteString(section, name, value);
}

int TRfConfiguration::GetIntegerValueINI(const QString& section, const QString& name, int def) const {
  return TIniFile(IniFileName()).ReadInteger(section, name, def);
}

void TRfConfiguration::SetIntegerValueINI(const QString& section, const QString& name, int value) {
  TIniFile(IniFileName()).WriteInteger(section, name, value);
}

double TRfConfiguration::GetFloatValueINI(const QString& section, const QString& name, double def) const {
  return TIniFile(IniFileName()).ReadFloat(section, name, def);
}

void TRfConfiguration::SetFloatValueINI(const QString& section, const QString& name, double value) {
  TIniFile(IniFileName()).WriteFloat(section, name, value);
}

bool TRfConfiguration::GetBooleanValueINI(const QString& section, const QString& name, bool def) const {
  return TIniFile(IniFileName()).ReadBool(section, name, def);
}

void TRfConfiguration::SetBooleanValueINI(const QString& section, const QString& name, bool value) {
  TIniFile(IniFileName()).WriteBool(section, name, value);
}

// --- generic accessors: the storage mode picks the layer ---

bool TRfConfiguration::Locate(const QString& key, QString& section, QString& name) const {
  // The mode is read on every call, so a change to "SettingsMode" takes effect on the next access.
  SplitKey(key, section, name);
  if (UsesRegistry()) return true;
  // The INI file has no base section: "Metric" goes to [Desktop] Metric, while in the registry it
  // stays directly under the base key.
  if (section.isEmpty()) section = kDefaultIniSection;
  return false;
}

namespace {
using C = TRfConfiguration;

// How the layers take a value: text by reference, numbers by value.
template <class T>
using TArg = std::conditional_t<std::is_same_v<T, QString>, const T&, T>;

// The reader and writer of each place for one value type.
template <class T>
struct TLayer {
  T (C::*getRegistry)(const QString&, const QString&, TArg<T>) const;
  T (C::*getIni)(const QString&, const QString&, TArg<T>) const;
  void (C::*setRegistry)(const QString&, const QString&, TArg<T>);
  void (C::*setIni)(const QString&, const QString&, TArg<T>);
};

// clang-format off
constexpr std::tuple kLayers{
    TLayer<QString>{&C::GetStringValueRegistry, &C::GetStringValueINI, &C::SetStringValueRegistry, &C::SetStringValueINI},
    TLayer<int>{&C::GetIntegerValueRegistry, &C::GetIntegerValueINI, &C::SetIntegerValueRegistry, &C::SetIntegerValueINI},
    TLayer<double>{&C::GetFloatValueRegistry, &C::GetFloatValueINI, &C::SetFloatValueRegistry, &C::SetFloatValueINI},
    TLayer<bool>{&C::GetBooleanValueRegistry, &C::GetBooleanValueINI, &C::SetBooleanValueRegistry, &C::SetBooleanValueINI}};
// clang-format on
}  // namespace

template <class T>
T TRfConfiguration::GetValue(const QString& key, const T& def) const {
  QString section, name;
  const TLayer<T>& layer = std::get<TLayer<T>>(kLayers);
  // Locate both splits the key and picks the layer, so section and name are already adjusted for
  // that layer.
  const auto get = Locate(key, section, name) ? layer.getRegistry : layer.getIni;
  return (this->*get)(section, name, def);
}

template <class T>
void TRfConfiguration::SetValue(const QString& key, const T& value) {
  QString section, name;
  const TLayer<T>& layer = std::get<TLayer<T>>(kLayers);
  const auto set = Locate(key, section, name) ? layer.setRegistry : layer.setIni;
  (this->*set)(section, name, value);
}

// The public accessors instantiate the templates, which are defined only in this file, for exactly
// these four types.
QString TRfConfiguration::GetStringValue(const QString& key, const QString& def) const { return GetValue(key, def); }
void TRfConfiguration::SetStringValue(const QString& key, const QString& value) { SetValue(key, value); }
int TRfConfiguration::GetIntegerValue(const QString& key, int def) const { return GetValue(key, def); }
void TRfConfiguration::SetIntegerValue(const QString& key, int value) { SetValue(key, value); }
double TRfConfiguration::GetFloatValue(const QString& key, double def) const { return GetValue(key, def); }
void TRfConfiguration::SetFloatValue(const QString& key, double value) { SetValue(key, value); }
bool TRfConfiguration::GetBooleanValue(const QString& key, bool def) const { return GetValue(key, def); }
void TRfConfiguration::SetBooleanValue(const QString& key, bool value) { SetValue(key, value); }

// --- protected text ---

QString TRfConfiguration::ProtectedValueError(const QString& value) {
  // The checks run in order and the first failing one gives the message; 178 is the length whose
  // coded form still fits the 255-character read buffer.
  if (value.size() > kMaxProtectedLength)
    return QStringLiteral("a protected value holds at most %1 characters; this one has %2")
        .arg(kMaxProtectedLength)
        .arg(value.size());
  if (value.contains(QChar(0))) return QStringLiteral("a protected value cannot hold a zero character");
  // Protected values are passwords: a control character would change them on their way to a logon.
  if (HasControlCharacters(value)) return QStringLiteral("a protected value cannot hold a control character");
  // A value that ToAnsi and FromAnsi do not give back unchanged is refused, so the stored form
  // always decodes to the same text.
  if (FromAnsi(ToAnsi(value)) != value) return QStringLiteral("a protected value must be Windows-1252 text");
  return {};
}

bool TRfConfiguration::SetProtectedStringValue(const QString& key, const QString& value) {
  // A refused value leaves whatever was stored before untouched.
  if (!ProtectedValueError(value).isEmpty()) return false;
  TNVCrypto crypto;
  crypto.SetPkey(fStoreKey);
  // The value, its terminating zero and two filler bytes.
  const QByteArray plain = ToAnsi(value) + QByteArray(3, '\0');
  // Written through SetStringValue, so the coded value goes to whichever layer the mode picks at
  // that moment.
  SetStringValue(key, kProtectedPrefix + crypto.Encode(plain, int(plain.size())));
  return true;
}

QString TRfConfiguration::GetProtectedStringValue(const QString& key, const QString& def) const {
  const QString stored = GetStringValue(key, def);
  // The prefix is compared without regard to case, so "x-pass:" also marks a coded value; a
  // default without the prefix comes back unchanged.
  if (stored.left(kProtectedPrefix.size()).compare(kProtectedPrefix, Qt::CaseInsensitive) != 0)
    return stored;  // entered in plain text: used as it stands
  TNVCrypto crypto;
  crypto.SetPkey(fStoreKey);
  // Only the text after the prefix is decoded, with the same store key that
  // SetProtectedStringValue used.
  return crypto.Decode(stored.mid(kProtectedPrefix.size()));
}
