// sondel-archive: keeps the readings of many sites in one PostgreSQL
// database and reads them back.
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>

#include "tools/archive/archivedb.h"
#include "tools/archive/archiveload.h"
#include "tools/archive/archivequery.h"
#include "tools/archive/archiveschema.h"
#include "common/sondelsettings.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"

namespace {

const char kUsage[] =
    "usage: sondel-archive COMMAND --db URL [options]\n"
    "  init                                   create the archive's tables\n"
    "  import --site NAME FILE...             load local data files\n"
    "  pull --site NAME --service HOST:PORT   load the data files of a logging service\n"
    "  query --serial N --from T --to T [--format csv|json]\n"
    "                                         one transmitter's readings (T: 2009-07-01T00:00, local)\n"
    "  stats --site NAME --year Y --month M [--mkt-dhr KELVIN] [--interval MINUTES]\n"
    "                                         the month's statistics as JSON, with the mean kinetic\n"
    "                                         temperature (dH/R, default 10000 K) and the completeness\n"
    "                                         against the logging interval (default 1 minute)\n"
    "URL is a libpq connection string or URI.\n";

void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f); }

int Usage(const QString& error) {
  Print(stderr, QStringLiteral("sondel-archive: ") + error);
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const QString& error) {
  Print(stderr, QStringLiteral("sondel-archive: ") + error);
  return 1;
}

struct TArgs {
  QString command;
  QMap<QString, QString> options;
  QStringList files;
};

bool Parse(const QStringList& args, TArgs& a, QString& error) {
  static const QStringList kValued = {"--db", "--site",   "--service", "--serial", "--from",
                                      "--to", "--format", "--year",    "--month"};
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (kValued.contains(arg)) {
      if (i + 1 >= args.size()) return error = arg + QStringLiteral(" needs a value"), false;
      a.options[arg] = args[++i];
    } else if (arg.startsWith(QLatin1String("--"))) {
      return error = QStringLiteral("unknown option ") + arg, false;
    } else if (a.command.isEmpty()) {
      a.command = arg;
    } else {
      a.files << arg;
    }
  }
  static const QStringList kCommands = {"init", "import", "pull", "query", "stats"};
  if (!kCommands.contains(a.command)) return error = QStringLiteral("unknown command ") + a.command, false;
  if (!a.options.contains("--db")) return error = QStringLiteral("--db is required"), false;
  auto need = [&](const QStringList& names) {
    for (const QString& n : names)
      if (!a.options.contains(n)) return error = n + QStringLiteral(" is required"), false;
    return true;
  };
  if (a.command == "import" && (!need({"--site"}) || (a.files.isEmpty() && (error = "no files given", true))))
    return false;
  if (a.command == "pull" && !need({"--site", "--service"})) return false;
  if (a.command == "query" && !need({"--serial", "--from", "--to"})) return false;
  if (a.command == "stats" && !need({"--site", "--year", "--month"})) return false;
  if (a.command != "import" && !a.files.isEmpty()) return error = QStringLiteral("unexpected ") + a.files[0], false;
  return true;
}

int Report(const TLoadTotals& t, const QStringList& messages, bool ok) {
  for (const QString& m : messages) Print(stdout, m);
  Print(stdout, QStringLiteral("%1 file(s) loaded, %2 unchanged, %3 changed in their loaded part, %4 failed.")
                    .arg(t.loaded)
                    .arg(t.unchanged)
                    .arg(t.changed)
                    .arg(t.failed));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  TArgs a;
  QString error;
  if (!Parse(args, a, error)) return Usage(error);

  // Check the arguments before touching the database.
  int serial = 0, year = 0, month = 0;
  TQualitySettings quality;
  QDateTime from, to;
  QString host;
  quint16 port = 0;
  bool ok = true;
  if (a.command == "query") {
    serial = a.options["--serial"].toInt(&ok);
    if (!ok) return Usage(QStringLiteral("--serial must be a number"));
    from = QDateTime::fromString(a.options["--from"], Qt::ISODate);
    to = QDateTime::fromString(a.options["--to"], Qt::ISODate);
    if (!from.isValid() || !to.isValid()) return Usage(QStringLiteral("times are written like 2009-07-01T00:00"));
    const QString format = a.options.value("--format", "csv");
    if (format != "csv" && format != "json") return Usage(QStringLiteral("--format is csv or json"));
  }
  if (a.command == "stats") {
    bool yearOk = false, monthOk = false;
    year = a.options["--year"].toInt(&yearOk);
    month = a.options["--month"].toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12 || year < 1900 || year > 9999)
      return Usage(QStringLiteral("--year and --month must name a month"));
    bool mktOk = true, intervalOk = true;
    if (a.options.contains("--mkt-dhr")) quality.ActivationOverR = a.options["--mkt-dhr"].toDouble(&mktOk);
    if (a.options.contains("--interval")) quality.IntervalMinutes = a.options["--interval"].toInt(&intervalOk);
    if (!mktOk || quality.ActivationOverR <= 0 || !intervalOk || quality.IntervalMinutes < 1 ||
        quality.IntervalMinutes > 1440)
      return Usage(QStringLiteral("--mkt-dhr is a positive number of kelvin, --interval 1 to 1440 minutes"));
  }
  if (a.command == "pull") {
    const QString service = a.options["--service"];
    const qsizetype colon = service.lastIndexOf(QLatin1Char(':'));
    host = service.left(colon);
    const int p = colon > 0 ? service.mid(colon + 1).toInt(&ok) : 0;
    if (colon <= 0 || !ok || p <= 0 || p > 65535) return Usage(QStringLiteral("--service is HOST:PORT"));
    port = quint16(p);
  }

  TSondelSettingsScope settings;
  TArchiveDb db;
  if (!db.Connect(a.options["--db"], &error)) return Fail(error);

  if (a.command == "init") {
    if (!CreateArchiveSchema(db, &error)) return Fail(QStringLiteral("cannot create the archive: ") + error);
    Print(stdout, IsHypertable(db) ? QStringLiteral("Archive ready (readings as a TimescaleDB hypertable).")
                                   : QStringLiteral("Archive ready (readings partitioned by month)."));
    return 0;
  }
  if (a.command == "import" || a.command == "pull") {
    TArchiveLoader loader(db);
    if (!loader.SetSite(a.options["--site"], &error)) return Fail(error);
    TLoadTotals totals;
    QStringList messages;
    if (a.command == "import") return Report(totals, messages, loader.ImportFiles(a.files, totals, messages));
    TRfTCPClientConnection client;
    client.SetServer(host, port);
    QTemporaryDir downloads;
    if (!downloads.isValid()) return Fail(QStringLiteral("cannot make a temporary folder"));
    client.SetDownloadFolder(downloads.path());
    TRfServiceFetcher fetcher(&client);
    const bool pulled = loader.PullFiles(fetcher, totals, messages, &error);
    if (!error.isEmpty()) {
      for (const QString& m : messages) Print(stdout, m);
      return Fail(error + QStringLiteral(" at ") + a.options["--service"]);
    }
    return Report(totals, messages, pulled);
  }
  QByteArray out;
  if (a.command == "query") {
    if (!QueryReadings(db, serial, from, to, a.options.value("--format", "csv"), out, &error)) return Fail(error);
  } else if (!MonthStatsJson(db, a.options["--site"], year, month, gSondelSettings->Metric(), quality, out, &error)) {
    return Fail(error);
  }
  std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
  return 0;
}
