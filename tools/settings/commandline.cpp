/*
 * Splits the words of a sondel-settings call into a command, its operands and its options, and
 * holds the usage text. The first word that is not taken as an option becomes the command, and
 * every later plain word becomes an operand. Options are recognised only once a command is known,
 * and each one is checked against the list OptionsOf gives for that command. A lone "--" ends
 * option handling, so any later word, even one starting with "--", becomes an operand.
 */
#include "tools/settings/commandline.h"

namespace {

// Options each command accepts.
QStringList OptionsOf(const QString& command) {
  // Any command not listed here takes no options, so a "--" word after such a command fails.
  if (command == QStringLiteral("get")) return {QStringLiteral("--type"), QStringLiteral("--default")};
  if (command == QStringLiteral("set")) return {QStringLiteral("--type")};
  if (command == QStringLiteral("logfile")) return {QStringLiteral("--path")};
  return {};
}

}  // namespace

bool ParseCommandLine(const QStringList& words, TCommandLine& line, QString* error) {
  // The reset keeps a reused TCommandLine from carrying words over from an earlier call.
  line = TCommandLine();
  bool optionsEnded = false;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    if (!optionsEnded && w == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    // Before a command is known, a word like "--x" becomes the command itself and later fails in
    // Run as an unknown command.
    if (!optionsEnded && w.startsWith(QStringLiteral("--")) && line.command.size() > 0) {
      QString name = w, value;
      const qsizetype eq = w.indexOf(u'=');
      if (eq > 0) {
        name = w.left(eq);
        value = w.mid(eq + 1);
      } else if (i + 1 < words.size()) {
        // The next word is consumed whatever it looks like, so in "get K --type --default" the
        // option --type gets the value "--default".
        value = words[++i];
      } else {
        *error = QStringLiteral("option %1 needs a value").arg(name);
        return false;
      }
      if (!OptionsOf(line.command).contains(name)) {
        *error = QStringLiteral("command %1 takes no option %2").arg(line.command, name);
        return false;
      }
      // insert replaces an existing key, so a repeated option keeps its last value.
      line.options.insert(name, value);
      continue;
    }
    if (line.command.isEmpty())
      line.command = w;
    else
      line.operands << w;
  }
  return true;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: sondel-settings COMMAND ...\n"
      "Reads and writes the settings shared by the programs in this folder.\n"
      "\n"
      "  mode                                   1 (registry) or 2 (INI file): where settings are kept\n"
      "  get KEY [--type T] [--default VALUE]   value of Section\\Name or Name; T is text (default),\n"
      "                                         int, float, bool or protected\n"
      "  set KEY VALUE [--type T]               writes the value\n"
      "                                         (for a protected value, \"-\" reads it from the first\n"
      "                                         line of standard input, out of the process list)\n"
      "  show PROPERTY[:SERIAL]                 a named setting with its default (e.g. LowLimitTemp:7)\n"
      "  put PROPERTY[:SERIAL] VALUE            sets a named setting (\"-\" as for set), e.g.\n"
      "                                         sondel-settings put ArchiveUserPass - <password-file\n"
      "  history-add ADDRESS                    puts a service address on top of the history; prints it\n"
      "  logfile TYPE NAME YYYY-MM-DD[Thh] [--path P]\n"
      "                                         data file name (TYPE 1 .drf, 2 .drc)\n"
      "  known-sensors                          subkeys of the settings key, one a line\n"
      "  properties                             the named settings, one a line\n"
      "\n"
      "Errors go to standard error with exit code 2.\n");
}
