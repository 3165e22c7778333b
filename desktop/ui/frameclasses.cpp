/*
 * Keeps one process-wide table from class name to page factory; registration fills it and
 * CreateFrame builds pages from it.
 */
#include "desktop/ui/frameclasses.h"

#include <QHash>

namespace {
QHash<QString, TFrameFactory>& Table() {
  static QHash<QString, TFrameFactory> table;
  return table;
}
}  // namespace

void RegisterFrameClass(const QString& className, TFrameFactory factory) {
  // A name already present has its factory replaced.
  Table().insert(className, std::move(factory));
}

bool IsFrameClassRegistered(const QString& className) { return Table().contains(className); }

TframeBase* CreateFrame(const QString& className, QWidget* owner) {
  const auto it = Table().constFind(className);
  // An unknown name gives nullptr and calls no factory.
  return it == Table().constEnd() ? nullptr : (*it)(owner);
}
