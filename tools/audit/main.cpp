// sondel-audit list [--since T] [--until T] [--key PATTERN] [--format text|csv|json]
// sondel-audit verify
// Exit codes: 0 done (verify: intact), 1 the chain does not verify, 2 bad
// arguments, 3 the trail cannot be read.
#include <QCoreApplication>
#include <QTextStream>

#include "common/programinfo.h"
#include "platform/auditlog.h"
#include "tools/audit/auditcommands.h"

namespace {
// Printed by --help; the exit codes it lists match TAuditExit.
const char kUsage[] =
    "usage: sondel-audit list [--since TIME] [--until TIME] [--key PATTERN] [--format text|csv|json]\n"
    "       sondel-audit verify\n"
    "Lists who changed which setting, when, from what to what, and the other recorded events\n"
    "(logging started or stopped, components registered or removed, data files set aside,\n"
    "monthly reports made, failed sign-ins); verify walks the trail's chain of SHA-256 hashes.\n"
    "  --since, --until  ISO time, e.g. 2026-12-01 or 2026-12-01T08:00 (local) or with an offset\n"
    "  --key PATTERN     part of the key, or a pattern with * and ?, any case\n"
    "  --folder DIR      the trail's folder (default: audit/ beside the machine store)\n"
    "exit status: 0 done (verify: intact), 1 the trail does not verify (the first entry that does\n"
    "             not match is named), 2 bad arguments, 3 the trail cannot be read\n";
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString program = QStringLiteral("sondel-audit");
  // Drops the program path, so the first remaining argument is the command.
  QStringList args = app.arguments().mid(1);
  // Help and version are answered before the command is looked at.
  if (AnswerHelpOrVersion(args, program, QString::fromLatin1(kUsage))) return 0;
  QTextStream out(stdout), err(stderr);
  if (args.isEmpty()) return UsageError(program, QStringLiteral("no command given (list or verify)"));
  const QString command = args.takeFirst();
  TAuditListOptions options;
  // The default folder, which --folder replaces for either command.
  QString folder = AuditFolder();
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument as the option's value and moves i past it; returns false when the
    // option is the last argument.
    auto value = [&](QString& to) {
      if (i + 1 >= args.size()) return false;
      to = args[++i];
      return true;
    };
    QString v;
    if (a == QLatin1String("--folder")) {
      if (!value(folder)) return UsageError(program, QStringLiteral("--folder needs a folder"));
    } else if (command == QLatin1String("list") && (a == QLatin1String("--since") || a == QLatin1String("--until"))) {
      if (!value(v)) return UsageError(program, a + QStringLiteral(" needs a time"));
      const QDateTime t = ParseAuditTime(v);
      // Example: 2026-13-01 is not a time, and the run stops with a usage error that names both
      // the option and the text.
      if (!t.isValid()) return UsageError(program, QStringLiteral("%1: not a time: %2").arg(a, v));
      (a == QLatin1String("--since") ? options.since : options.until) = t;
    } else if (command == QLatin1String("list") && a == QLatin1String("--key")) {
      if (!value(options.keyPattern)) return UsageError(program, QStringLiteral("--key needs a pattern"));
    } else if (command == QLatin1String("list") && a == QLatin1String("--format")) {
      // value is called first, so a missing value and a wrong one give the same message.
      if (!value(v) || !QStringList{"text", "csv", "json"}.contains(v))
        return UsageError(program, QStringLiteral("--format takes text, csv or json"));
      options.format = v;
    } else {
      return UsageError(program, QStringLiteral("unknown option ") + a);
    }
  }
  // Equal bounds are allowed; only a since later than until is refused.
  if (options.since.isValid() && options.until.isValid() && options.since > options.until)
    return UsageError(program, QStringLiteral("--since is after --until"));
  if (command == QLatin1String("list")) return ListAudit(folder, options, out, err);
  if (command == QLatin1String("verify")) return VerifyAudit(folder, out, err);
  // The command is checked only after the options, so foo --folder x reports an unknown command,
  // while foo --key x reports the unknown option --key.
  return UsageError(program, QStringLiteral("unknown command ") + command);
}
