/*
 * Registers the program's name and the given version with the application.
 */
#include "desktop/ui/programidentity.h"

#include <QApplication>

void SetProgramIdentity(const QString& version) {
  QApplication::setApplicationName(QStringLiteral("sondel"));
  QApplication::setApplicationVersion(version);
}
