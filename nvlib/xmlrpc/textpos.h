#pragma once
// 1-based substring helpers with the semantics the XML-RPC parsers were
// written against: position 0 means "not found", an offset below 1 finds
// nothing, a negative count copies nothing.
#include <QString>

namespace NvText {

inline int PosEx(const QString& aSub, const QString& aText, int aOffset = 1) {
  if (aOffset < 1 || aOffset > aText.size()) return 0;
  const qsizetype p = aText.indexOf(aSub, aOffset - 1, Qt::CaseSensitive);
  return p < 0 ? 0 : int(p) + 1;
}

inline QString Copy(const QString& aText, int aIndex, int aCount) {
  if (aIndex < 1) aIndex = 1;
  if (aCount <= 0 || aIndex > aText.size()) return QString();
  return aText.mid(aIndex - 1, aCount);
}

}  // namespace NvText
