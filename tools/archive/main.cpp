// sondel-archive: keeps the readings of many sites in one PostgreSQL
// database and reads them back.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tools/archive/archivedb.h"
#include "tools/archive/archiveload.h"
#include "tools/archive/archivequery.h"
#include "tools/archive/archiveschema.h"
#include "tools/archive/archiveconfig.h"
#include "tools/archive/archivenames.h"
#include "tools/archive/archiveoptions.h"
#include "tools/archive/archivesecrets.h"
#include "tools/archive/archivetime.h"
#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/reports/qualitysummary.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"
#include "platform/secretmemory.h"

namespace {

// Appends the newline and writes the text as UTF-8; the stream is not flushed here.
void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f); }

// Names the error and then prints the whole usage text, both on stderr; the status is kUsageExit,
// kept apart from the 1 that Fail returns.
int Usage(const QString& error) {
  Print(stderr, QStringLiteral("sondel-archive: ") + error);
  std::fputs(ArchiveUsage().toUtf8().constData(), stderr);
  return kUsageExit;
}

// Status 1 is what PullAll reads as a site not pulled; callers put any site prefix inside the
// text.
int Fail(const QString& error) {
  Print(stderr, QStringLiteral("sondel-archive: ") + error);
  return 1;
}

// Each message comes first, then one totals line, both behind the prefix that marks the site in a
// pull of all sites. For loaded 4, unchanged 1, changed 0 and failed 0 the line reads "4 file(s)
// loaded, 1 unchanged, 0 changed in their loaded part, 0 failed."; the losses sentence is added
// only when withLosses is above 0.
void Summary(const TLoadTotals& t, const QStringList& messages, const QString& prefix = {}) {
  for (const QString& m : messages) Print(stdout, prefix + m);
  QString line = QStringLiteral("%1 file(s) loaded, %2 unchanged, %3 changed in their loaded part, %4 failed.")
                     .arg(t.loaded)
                     .arg(t.unchanged)
                     .arg(t.changed)
                     .arg(t.failed);
  if (t.withLosses > 0) line += QStringLiteral(" %1 file(s) loaded with losses.").arg(t.withLosses);
  Print(stdout, prefix + line);
}

// One site's pull; the exit status of it (0, 1, 3).
int PullSite(TArchiveDb& db, const QString& site, const QString& zone, const QString& host, quint16 port,
             const QString& prefix = {}) {
  TArchiveLoader loader(db);
  QString error;
  // The site and zone are set before the client is made, so a refusal here returns 1 before
  // anything is downloaded.
  if (!loader.SetSite(site, zone, &error)) return Fail(prefix + error);
  TRfTCPClientConnection client;
  client.SetServer(host, port);
  // Downloads go to a temporary folder that QTemporaryDir removes when this function returns,
  // whatever the status.
  QTemporaryDir downloads;
  if (!downloads.isValid()) return Fail(QStringLiteral("cannot make a temporary folder"));
  client.SetDownloadFolder(downloads.path());
  TRfServiceFetcher fetcher(&client);
  TLoadTotals totals;
  QStringList messages;
  // Failure is signalled only through error; totals and messages hold whatever was done before the
  // pull stopped.
  loader.PullFiles(fetcher, totals, messages, &error);
  // A stopped pull still prints the messages gathered so far, but no totals line, and returns 1
  // with the service's host and port added to the error.
  if (!error.isEmpty()) {
    for (const QString& m : messages) Print(stdout, prefix + m);
    return Fail(prefix + error + QStringLiteral(" at %1:%2").arg(host).arg(port));
  }
  Summary(totals, messages, prefix);
  // The totals decide between 0, 1 and 3.
  return LoadExitStatus(totals);
}

// Every site of the configuration, one after another: a site that does not
// answer is named and the others are still pulled.
int PullAll(TArchiveArgs& a) {
  TArchiveConfig config;
  QString error;
  // Without --config, the file at kArchiveConfigPath is read.
  if (!ReadArchiveConfig(a.Value("--config", QString::fromLatin1(kArchiveConfigPath)), config, &error))
    return Fail(error);
  // A --db on the command line replaces the configuration's db line. Either way the URL is moved
  // out of its holder (std::exchange leaves config.db empty, take removes the option), so url is
  // the only copy left to wipe.
  const bool fromConfig = !a.Has("--db");
  QString url = fromConfig ? std::exchange(config.db, QString()) : a.options.take("--db");
  if (fromConfig && ConnectionHasPassword(url))
    Print(stderr, QStringLiteral("sondel-archive: warning: the configuration's db line carries a password; keep it "
                                 "in a password file (passfile=) instead"));
  // An empty site list ends with status 0 before any database connection is made.
  if (config.sites.isEmpty()) {
    Print(stdout, QStringLiteral("No sites to pull in the configuration."));
    return 0;
  }
  TArchiveDb db;
  const bool connected = db.Connect(url, &error);
  // The URL is wiped whether or not the connection succeeded, and before the error return.
  WipeText(url);
  if (!connected) return Fail(error);
  QStringList failed;
  bool losses = false;
  // One connection serves every site in turn, and each site's output lines carry "name: " in
  // front.
  for (const TArchiveSite& s : config.sites) {
    const int status = PullSite(db, s.name, s.zone, s.host, s.port, s.name + QStringLiteral(": "));
    if (status == 3) losses = true;
    if (status == 1) failed << s.name;
  }
  // Any site with status 1 makes the whole run fail with 1, even if other sites had losses. For
  // three sites where only b fails, the message reads "1 of 3 site(s) not pulled completely: b".
  // With no failures, a single site with status 3 makes the run return 3.
  if (!failed.isEmpty())
    return Fail(QStringLiteral("%1 of %2 site(s) not pulled completely: %3")
                    .arg(failed.size())
                    .arg(config.sites.size())
                    .arg(failed.join(QStringLiteral(", "))));
  return losses ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // This is the first step, taken before the arguments that may carry a password are read.
  MarkProcessNonDumpable();
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  // Drops the program's own name.
  args.removeFirst();
  // Every local user can read a command line: the password goes from it at
  // once, and the user learns where it belongs.
  if (BlankPasswordArguments(argc, argv))
    Print(stderr, QStringLiteral("sondel-archive: warning: --db carries a password, which other users can see while "
                                 "the program starts; use PGPASSWORD, a password file (~/.pgpass, PGPASSFILE) or a "
                                 "service file instead (see --help)"));
  if (AnswerHelpOrVersion(args, QStringLiteral("sondel-archive"), ArchiveUsage())) return 0;
  TArchiveArgs a;
  QString error;
  if (!ParseArchiveArgs(args, a, error)) return Usage(error);
  args.clear();  // the options hold the only copy of the URL, to be wiped after use

  // Check the arguments before touching the database.
  int serial = 0, year = 0, month = 0;
  TTimeArgument from, to;
  QString host;
  quint16 port = 0;
  bool ok = true;
  // --tz is checked for every command, so a bad zone fails before any connection is made.
  if (a.Has("--tz") && !IsZoneName(a.Value("--tz")))
    return Usage(QStringLiteral("--tz is a time zone name such as Europe/Berlin"));
  // query and stats skip the site name check; every other command given --site needs a name that
  // SiteNameProblem accepts.
  if (a.Has("--site") && a.command != "query" && a.command != "stats") {
    const QString problem = SiteNameProblem(a.Value("--site"));
    if (!problem.isEmpty()) return Usage(problem);
  }
  if (a.command == "query") {
    // toInt sets ok to false for text that is not a whole number.
    serial = a.Value("--serial").toInt(&ok);
    if (!ok) return Usage(QStringLiteral("--serial must be a number"));
    if (!ParseTimeArgument(a.Value("--from"), from) || !ParseTimeArgument(a.Value("--to"), to))
      return Usage(
          QStringLiteral("times are written like 2009-07-01T00:00, 2009-07-01T00:00+05:00 or "
                         "\"2009-07-01T00:00 America/New_York\""));
    // IsAfter is strict, so a --from equal to --to is accepted.
    if (IsAfter(from, to)) return Usage(QStringLiteral("--from is after --to"));
    // The default csv here matches the one passed to QueryReadings below.
    const QString format = a.Value("--format", "csv");
    if (format != "csv" && format != "json") return Usage(QStringLiteral("--format is csv or json"));
  }
  // Made ahead of the stats checks, which read gSondelSettings through StoredQualitySettings, and
  // kept until main returns, for the Metric call made before MonthStatsJson.
  TSondelSettingsScope settings;
  TQualitySettings quality;
  if (a.command == "stats") {
    bool yearOk = false, monthOk = false;
    year = a.Value("--year").toInt(&yearOk);
    month = a.Value("--month").toInt(&monthOk);
    // Example: --year 2009 --month 13 is refused, as is any year outside 1900 to 9999.
    if (!yearOk || !monthOk || month < 1 || month > 12 || year < 1900 || year > 9999)
      return Usage(QStringLiteral("--year and --month must name a month"));
    // The report's settings, unless the command line says otherwise.
    quality = StoredQualitySettings(*gSondelSettings);
    bool mktOk = true, intervalOk = true;
    if (a.Has("--mkt-dhr")) quality.ActivationOverR = a.Value("--mkt-dhr").toDouble(&mktOk);
    if (a.Has("--interval")) quality.IntervalMinutes = a.Value("--interval").toInt(&intervalOk);
    // !(x > 0) also refuses NaN and isfinite refuses infinity; the interval must fit in one day, 1
    // to 1440 minutes, so --interval 0 fails.
    if (!mktOk || !(quality.ActivationOverR > 0) || !std::isfinite(quality.ActivationOverR) || !intervalOk ||
        quality.IntervalMinutes < 1 || quality.IntervalMinutes > 1440)
      return Usage(QStringLiteral("--mkt-dhr is a positive number of kelvin, --interval 1 to 1440 minutes"));
  }
  // pull --all needs no --service: PullAll takes the hosts and ports from the configuration and
  // opens its own connection.
  if (a.command == "pull" && a.Has("--all")) return PullAll(a);
  if (a.command == "pull" && !ParseServiceAddress(a.Value("--service"), host, port))
    return Usage(QStringLiteral("--service is HOST:PORT"));

  TArchiveDb db;
  // take leaves the options without the URL, so after WipeText no copy of it stays in a.
  QString url = a.options.take("--db");
  const bool connected = db.Connect(url, &error);
  WipeText(url);
  if (!connected) return Fail(error);

  // init uses --tz when given, else the machine's zone; the message tells which storage the schema
  // gave the readings.
  if (a.command == "init") {
    if (!CreateArchiveSchema(db, a.Value("--tz", MachineZone()), &error))
      return Fail(QStringLiteral("cannot create the archive: ") + error);
    Print(stdout, IsHypertable(db) ? QStringLiteral("Archive ready (readings as a TimescaleDB hypertable).")
                                   : QStringLiteral("Archive ready (readings partitioned by month)."));
    return 0;
  }
  if (a.command == "pull") return PullSite(db, a.Value("--site"), a.Value("--tz"), host, port);
  // Import failures show up only in the totals, which LoadExitStatus turns into the status.
  if (a.command == "import") {
    TArchiveLoader loader(db);
    if (!loader.SetSite(a.Value("--site"), a.Value("--tz"), &error)) return Fail(error);
    TLoadTotals totals;
    QStringList messages;
    loader.ImportFiles(a.files, totals, messages);
    Summary(totals, messages);
    return LoadExitStatus(totals);
  }
  // Output is built in full before anything is written, so a failed query or stats run leaves
  // stdout empty. Any command not handled above takes the stats branch below.
  QByteArray out;
  if (a.command == "query") {
    // Without --site, an empty site name is passed.
    if (!QueryReadings(db, serial, a.Has("--site") ? a.Value("--site") : QString(), from, to,
                       a.Value("--format", "csv"), out, &error))
      return Fail(error);
  } else if (!MonthStatsJson(db, a.Value("--site"), year, month, gSondelSettings->Metric(), quality, out, &error)) {
    return Fail(error);
  }
  // The bytes go out as built, with no newline added.
  std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
  return 0;
}
