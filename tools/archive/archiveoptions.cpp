/*
 * Holds one table of sondel-archive's options, each with its value placeholder, the commands that
 * accept it and its help line. The usage text is built from that table, and the parse looks each
 * option up in it. Parsing first gathers options, the command and files in any order, then checks
 * them against the chosen command and its required options.
 */
#include "tools/archive/archiveoptions.h"

namespace {

struct TOption {
  const char* name;
  const char* value;     // nullptr: a flag
  const char* commands;  // the commands that take it, blank-separated
  const char* help;
};

const TOption kOptions[] = {
    {"--db", "URL", "init import pull query stats",
     "the archive database: a libpq connection string or URI (keep the password out of it, see below)"},
    {"--site", "NAME", "import pull query stats", "the site: 1 to 200 printable characters"},
    {"--tz", "ZONE", "init import pull",
     "the site's time zone (Area/City); a new site takes the machine's; for init, the zone of sites an "
     "older archive kept without one"},
    {"--service", "HOST:PORT", "pull", "the site's logging service"},
    {"--all", nullptr, "pull", "pull every site of the configuration file"},
    {"--config", "FILE", "pull", "the configuration file of pull --all (default /etc/sondel/archive.conf)"},
    {"--serial", "N", "query", "the transmitter's serial number"},
    {"--from", "T", "query", "from this time on (included)"},
    {"--to", "T", "query", "up to this time (not included)"},
    {"--format", "csv|json", "query", "the answer's form (default csv)"},
    {"--year", "Y", "stats", "the year of the month"},
    {"--month", "M", "stats", "the month, 1 to 12"},
    {"--mkt-dhr", "KELVIN", "stats",
     "dH/R of the mean kinetic temperature (default: the report setting ReportMktActivation, else 10000)"},
    {"--interval", "MINUTES", "stats",
     "the logging interval completeness expects (default: the report setting ReportLogInterval, else 1)"},
};

// Searches by exact, case-sensitive name and returns nullptr for an unknown option.
const TOption* Find(const QString& name) {
  for (const TOption& o : kOptions)
    if (name == QLatin1String(o.name)) return &o;
  return nullptr;
}

// Splits the blank-separated command list and looks for an exact word, so a command matches only
// as a whole entry.
bool Takes(const TOption& o, const QString& command) {
  return QString::fromLatin1(o.commands).split(QLatin1Char(' ')).contains(command);
}

}  // namespace

QString ArchiveUsage() {
  QString text = QStringLiteral(
      "usage: sondel-archive COMMAND --db URL [options]\n"
      "  init [--tz ZONE]                        create the archive's tables, or bring an older archive up to date\n"
      "  import --site NAME [--tz ZONE] FILE...  load local data files\n"
      "  pull --site NAME --service HOST:PORT [--tz ZONE]\n"
      "                                          load the data files of a logging service\n"
      "  pull --all [--config FILE]              pull every site of the configuration file\n"
      "  query --serial N --from T --to T [--site NAME] [--format csv|json]\n"
      "                                          one transmitter's readings\n"
      "  stats --site NAME --year Y --month M [--mkt-dhr KELVIN] [--interval MINUTES]\n"
      "                                          the month's statistics as JSON, with the mean kinetic\n"
      "                                          temperature and the completeness of each transmitter\n"
      "  --help, --version                       this text, the version\n"
      "options:\n");
  // Name and placeholder are padded to 22 characters and then get one more space: "  --format
  // csv|json" (19 characters) gets three spaces of padding; a longer head would not be cut.
  for (const TOption& o : kOptions) {
    const QString head =
        QStringLiteral("  %1%2").arg(QLatin1String(o.name), o.value ? QLatin1Char(' ') + QLatin1String(o.value) : "");
    text += head.leftJustified(22) + QLatin1Char(' ') + QString::fromUtf8(o.help) + QLatin1Char('\n');
  }
  text += QStringLiteral(
      "T is a time: 2009-07-01T00:00 in the site's zone, 2009-07-01T00:00+05:00 or ...Z with an offset,\n"
      "or \"2009-07-01T00:00 America/New_York\" with a zone name.\n"
      "Passwords: never in URL (every local user can read a command line). libpq takes them from\n"
      "PGPASSWORD, from the password file ~/.pgpass (or PGPASSFILE, or passfile=FILE in URL, mode 0600)\n"
      "or from a connection service file (PGSERVICEFILE, ~/.pg_service.conf; URL service=NAME).\n"
      "Exit status: 0 done, 1 failed (a message says why), 2 wrong arguments, 3 loaded with losses\n"
      "(damaged scans left out: the file, offsets and scans lost are named).\n");
  return text;
}

bool ParseArchiveArgs(const QStringList& args, TArchiveArgs& a, QString& error) {
  // Options may come before or after the command; the first bare word is the command and every
  // later one is a file.
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg.startsWith(QLatin1String("--"))) {
      const TOption* o = Find(arg);
      // The comma expression sets error and returns false in one statement, the form used
      // throughout this function.
      if (!o) return error = QStringLiteral("unknown option ") + arg, false;
      if (o->value) {
        if (i + 1 >= args.size()) return error = arg + QStringLiteral(" needs a value"), false;
        // A value option takes the next argument whatever it looks like, so "--site --db" sets the
        // site to "--db"; a repeated option keeps its last value.
        a.options[arg] = args[++i];
      } else {
        a.options[arg] = QString();
      }
    } else if (a.command.isEmpty()) {
      a.command = arg;
    } else {
      a.files << arg;
    }
  }
  static const QStringList kCommands = {"init", "import", "pull", "query", "stats"};
  // A missing command leaves it empty, and it fails here as an unknown command.
  if (!kCommands.contains(a.command)) return error = QStringLiteral("unknown command ") + a.command, false;
  // Checked after the loop, so the order of options and command doesn't matter; Find cannot return
  // nullptr here because every key was found while parsing.
  for (auto it = a.options.cbegin(); it != a.options.cend(); ++it)
    if (!Takes(*Find(it.key()), a.command))
      return error = QStringLiteral("%1 is not an option of %2").arg(it.key(), a.command), false;
  auto need = [&](const QStringList& names) {
    for (const QString& n : names)
      if (!a.options.contains(n)) return error = n + QStringLiteral(" is required"), false;
    return true;
  };
  // pull --all is the one case not required to give --db.
  const bool all = a.command == QLatin1String("pull") && a.Has("--all");
  if (!all && !need({"--db"})) return false;
  // With no files, the assignment inside the condition sets the message and yields true, so the
  // whole test is true and the call fails.
  if (a.command == "import" && (!need({"--site"}) || (a.files.isEmpty() && (error = "no files given", true))))
    return false;
  if (a.command == "pull" && !all && !need({"--site", "--service"})) return false;
  // With --all, any per-site option is refused rather than ignored.
  if (all && (a.Has("--site") || a.Has("--service") || a.Has("--tz")))
    return error = QStringLiteral("pull --all takes its sites from the configuration file"), false;
  if (a.command == "query" && !need({"--serial", "--from", "--to"})) return false;
  if (a.command == "stats" && !need({"--site", "--year", "--month"})) return false;
  // Only import takes files; the first stray word is named in the message.
  if (a.command != "import" && !a.files.isEmpty()) return error = QStringLiteral("unexpected ") + a.files[0], false;
  return true;
}
