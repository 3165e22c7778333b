#pragma once
#include <QString>
#include <cstdlib>
#include <ostream>

// Readable QString values in test failures and messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Folders of the source tree and of the built programs: the environment when
// the test runner sets it, else the paths this test was built with.
inline QString SourceDir() {
  if (const char* env = std::getenv("SONDEL_SOURCE_DIR")) return QString::fromLocal8Bit(env);
  return QStringLiteral(SONDEL_TEST_SOURCE_DIR);
}
inline QString BinDir() {
  if (const char* env = std::getenv("SONDEL_BIN_DIR")) return QString::fromLocal8Bit(env);
  return QStringLiteral(SONDEL_TEST_BIN_DIR);
}

// The shipped template in the source tree.
inline QString ShippedTemplate() { return SourceDir() + QStringLiteral("/templates/Sondel Data.xlsx"); }
