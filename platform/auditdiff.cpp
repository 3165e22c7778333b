/*
 * Walks two trees of a hive side by side, key by key, and emits one audit entry for each value
 * that appeared, disappeared or changed its type or data. Key paths are joined with backslashes
 * starting from an empty root, so a top-level value is named "\name". ValueJson turns each side
 * into JSON for the entry.
 */
#include "platform/auditdiff.h"

#include <QJsonValue>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {
// The prefix test ignores letter case; DiffHive's entries are secret when either the old or the
// new side is protected.
bool Protected(const TRegValue* v) {
  return v && v->type == TRegDataType::rdString &&
         v->data.toString().startsWith(QLatin1String("X-PASS:"), Qt::CaseInsensitive);
}

QJsonValue ValueJson(const TRegValue& v) {
  switch (v.type) {
    case TRegDataType::rdString:
      return v.data.toString();
    case TRegDataType::rdInteger:
      return v.data.toInt();
    case TRegDataType::rdBinary:
    case TRegDataType::rdUnknown:
      break;
  }
  // The store keeps its numbers with fractions (limits, offsets) as 8-byte
  // doubles: the trail shows them as the numbers they are.
  const QByteArray bytes = v.data.toByteArray();
  // Only exactly eight bytes are tried as a little-endian double, for example 25.0. NaN,
  // infinities, magnitudes of 1e15 or more and every other length are shown as hex.
  if (bytes.size() == int(sizeof(double))) {
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d) && std::fabs(d) < 1e15) return d;
  }
  return QString::fromLatin1(bytes.toHex());
}

bool SameValue(const TRegValue& a, const TRegValue& b) { return a.type == b.type && a.data == b.data; }

void Diff(const QString& path, const TRegNode* before, const TRegNode* after, const QString& event,
          std::vector<TAuditEntry>& out) {
  auto add = [&](const QString& name, const TRegValue* was, const TRegValue* now) {
    TAuditEntry e;
    e.event = event;
    e.key = path + QLatin1Char('\\') + name;
    e.secret = Protected(was) || Protected(now);
    if (was) e.oldValue = ValueJson(*was);
    if (now) e.newValue = ValueJson(*now);
    if (!was) e.detail = QStringLiteral("added");
    if (!now) e.detail = QStringLiteral("removed");
    out.push_back(std::move(e));
  };
  // Order of output: removed and changed values of this key, then its new values, then subkeys of
  // `before`, then subkeys only in `after`.
  if (before)
    for (const TRegValue& v : before->values) {
      const TRegValue* now = after ? after->FindValue(v.name) : nullptr;
      if (!now)
        add(v.name, &v, nullptr);
      else if (!SameValue(v, *now))
        add(now->name, &v, now);
    }
  if (after)
    for (const TRegValue& v : after->values)
      if (!before || !before->FindValue(v.name)) add(v.name, nullptr, &v);
  if (before)
    for (const TRegNode& k : before->keys)
      Diff(path + QLatin1Char('\\') + k.name, &k, after ? after->FindKey(k.name) : nullptr, event, out);
  if (after)
    for (const TRegNode& k : after->keys)
      if (!before || !before->FindKey(k.name)) Diff(path + QLatin1Char('\\') + k.name, nullptr, &k, event, out);
}
}  // namespace

bool HiveAudited(THive hive) { return hive != THive::CurrentUser; }

std::vector<TAuditEntry> DiffHive(THive hive, const TRegNode& before, const TRegNode& after) {
  std::vector<TAuditEntry> out;
  if (!HiveAudited(hive)) return out;
  // ClassesRoot changes are tagged "component", the other audited hives "setting".
  const QString event = hive == THive::ClassesRoot ? QStringLiteral("component") : QStringLiteral("setting");
  Diff(QString(), &before, &after, event, out);
  return out;
}
