// sondel-audit verify against a trail changed behind the appender's back:
// every edit, removal, swap or cut is found and the entry named; the
// untouched trail verifies.
#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <functional>

#include "platform/auditlog.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {
// One tampering case. name labels the trace, change edits the trail's lines in place, and named is
// the text the verify error must contain.
struct TTamperCase {
  const char* name;
  std::function<void(QList<QByteArray>&)> change;
  const char* named;  // text the message must hold
};

// Splits on newlines and drops the empty piece left by the final newline. Five entries therefore
// give five elements, not six.
QList<QByteArray> Lines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
}  // namespace

TEST(AuditTamper, EveryChangeIsFoundAndNamed) {
  // List indexes start at 0 while entries are numbered from 1, so l[2] is entry 3.
  const TTamperCase cases[] = {
      {"one byte of a value", [](QList<QByteArray>& l) { l[2].replace("\"Room 3\"", "\"Room 8\""); }, "entry 3"},
      {"one line removed", [](QList<QByteArray>& l) { l.removeAt(1); }, "entry 2"},
      {"two lines swapped", [](QList<QByteArray>& l) { l.swapItemsAt(1, 2); }, "entry 2"},
      {"the last line edited", [](QList<QByteArray>& l) { l[4].replace("\"Room 5\"", "\"Room 9\""); }, "entry 5"},
      {"the last line removed", [](QList<QByteArray>& l) { l.removeLast(); }, "missing"},
      {"a line added", [](QList<QByteArray>& l) { l.append(l[4]); }, "entry 6"},
      {"the first line removed", [](QList<QByteArray>& l) { l.removeFirst(); }, "entry 1"},
  };
  for (const TTamperCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh environment for each case, so every case starts from an untouched five-entry trail.
    TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
    for (int i = 1; i <= 5; ++i) {
      TAuditEntry e;
      e.event = "setting";
      e.key = QStringLiteral("\\Software\\Nordvane\\Sondel\\Tx%1\\Name").arg(i);
      e.newValue = QStringLiteral("Room %1").arg(i);
      ASSERT_TRUE(AppendAudit({e}));
    }
    // The intact trail must verify first; only then does a failure prove the change was detected.
    ASSERT_EQ(RunTool("sondel-audit", {"verify"}).exitCode, 0);
    QFile f(AuditLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = Lines(f.readAll());
    f.close();
    ASSERT_EQ(lines.size(), 5);
    c.change(lines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written back with a trailing newline, so only the case's own change differs from the
    // appender's format.
    f.write(lines.join('\n') + '\n');
    f.close();
    const TToolResult r = RunTool("sondel-audit", {"verify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String(c.named))) << r.err.toStdString();
  }
}

// Usage errors exit 2. An empty trail is not an error: verify and list both exit 0 on it.
TEST(AuditTamper, BadArgumentsAndAnEmptyTrail) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  const struct {
    QStringList args;
    int exit;
  } cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"list", "--format", "xml"}, 2},
      {{"list", "--since", "yesterday-ish"}, 2},
      {{"list", "--since", "2026-12-02", "--until", "2026-12-01"}, 2},
      {{"verify", "--key", "x"}, 2},
      {{"verify"}, 0},
      {{"list"}, 0},
      {{"--version"}, 0},
  };
  for (const auto& c : cases) {
    const TToolResult r = RunTool("sondel-audit", c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
  }
}
