/*
 * Answers the text protocol of a simulated logging engine and runs its periodic work. Reply sends
 * a command line either to Answer, which builds the whole answer at once as CRLF-joined
 * Windows-1252 lines, or to AlarmTest, whose answer finishes later on a single-thread mail pool.
 * Shared state links the commands to the scan loop: fLogging switches writing on and off,
 * fNotLogging and fLastError record write failures per receiver, fCurrentFile holds each
 * receiver's current file, and fOutOfRange tracks alarms by serial. ScanAll runs once per scan: it
 * checks limits for every receiver and appends one scan when logging is on. FillHistory writes
 * per-minute history before live scans begin and resumes after a crash using a marker file.
 */
#include "outside/logging_engine/enginecore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "outside/logging_engine/enginefiles.h"
#include "outside/logging_engine/enginelog.h"
#include "outside/logging_engine/enginemail.h"
#include "common/mail/smtpclient.h"
#include "platform/ansi.h"
#include "platform/auditlog.h"
#include "platform/datetimeformat.h"
#include "platform/textformat.h"

namespace {
// Base64 payloads are broken into lines of 76 characters; 100 bytes give 136 characters, sent as
// one line of 76 and one of 60.
constexpr int kBase64LineChars = 76;
// A test mail's whole exchange: below the clients' wait for a reply line.
constexpr int kTestMailSeconds = 12;

// Every line, the last one included, ends in CRLF.
QByteArray Join(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) out += ToAnsi(l) + "\r\n";  // the wire is Windows-1252, like the data files
  return out;
}

QStringList Base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QStringList lines;
  for (qsizetype i = 0; i < b64.size(); i += kBase64LineChars)
    lines << QString::fromLatin1(b64.mid(i, kBase64LineChars));
  return lines;
}

// The pattern is read by FormatDateTime; the same form is used in status lines, alarm lines and
// log lines.
QString When(TDateTime t) { return FormatDateTime(QStringLiteral("yyyy-mmm-dd hh:nn"), t); }

QString Unit(TSimKind k) {
  switch (k) {
    case TSimKind::Pressure:
      return QStringLiteral("psi");
    case TSimKind::Voltage:
      return QStringLiteral("V");
    default:
      return QStringLiteral("C");
  }
}

// Pressure is in psi, voltage in V, and every other kind in C; only temperature/humidity
// transmitters add value2 as %RH.
QString ReadingText(const TSimTransmitter& tx, const TSimReading& r) {
  if (!r.HasReading()) return QStringLiteral("no signal");
  QString s = QStringLiteral("%1 %2").arg(r.value1, 0, 'f', 1).arg(Unit(tx.kind));
  if (tx.kind == TSimKind::TempHumidity) s += QStringLiteral(" %1 %RH").arg(r.value2, 0, 'f', 1);
  return s;
}

// Names on a "TXS" line: no separators or line breaks of our own.
QString Plain(QString s) {
  // TXS fields are separated by commas, so commas, quotes and control characters in a name become
  // spaces; for example, "Freezer, A" is sent as "Freezer  A".
  for (QChar& c : s)
    if (c == QLatin1Char(',') || c == QLatin1Char('"') || c < QLatin1Char(' ')) c = QLatin1Char(' ');
  return s;
}

// Text from a client written into a log or a reply: a control character
// could start a forged line, so it shows as \xNN.
QString Escaped(const QString& s) {
  QString out;
  for (const QChar c : s) {
    // C0 controls, DEL and C1 controls become two hex digits, so "a\nb" is written as a\x0ab; a
    // backslash is doubled so that an escape cannot be faked.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else if (c == QLatin1Char('\\'))
      out += QStringLiteral("\\\\");
    else
      out += c;
  }
  return out;
}

// Data files only: the engine's ".drc" files.
bool IsDataFileName(const QString& name) { return name.endsWith(QLatin1String(".drc"), Qt::CaseInsensitive); }

// Every kind except Pressure and Voltage is checked against the temperature limits in TrackAlarms.
bool HasTemperature(TSimKind k) {
  return k == TSimKind::Red || k == TSimKind::Blue || k == TSimKind::TempHumidity || k == TSimKind::Rtd;
}

// Starting and stopping logging is an event of the audit trail; a trail that
// cannot be written does not stop logging, but says so.
void AuditLogging(const QString& what) {
  // Only a failure to write the audit trail is reported, as a warning; the caller goes on either
  // way.
  TAuditEntry e;
  e.event = QStringLiteral("logging");
  e.key = QStringLiteral("Logging");
  e.detail = what + QStringLiteral(" through the service protocol");
  QString why;
  if (!AppendAudit({e}, &why)) qWarning("audit trail: logging %s not recorded: %s", qPrintable(what), qPrintable(why));
}
}  // namespace

// The mail pool is limited to one thread, so test mails go out one after another in the order they
// were asked for. A mailer exists only when a mail folder is configured; any code that uses
// fMailer checks it first.
TEngineCore::TEngineCore(TEngineEnvironment env, TEngineConfig config)
    : fEnv(std::move(env)), fConfig(std::move(config)), fMail(std::make_unique<QThreadPool>()) {
  fMail->setMaxThreadCount(1);
  fStarted = Now();
  if (!fEnv.mailFolder.isEmpty()) {
    fMailer = std::make_unique<TEngineMailer>(fEnv.mailFolder, fEnv.logsFolder);
    if (fEnv.smtp) fMailer->SetServer(fEnv.smtp());
  }
}

// Waits for queued test-mail jobs to end before members are destroyed; each job holds its own
// copies and a shared promise, but its answer would otherwise be abandoned.
TEngineCore::~TEngineCore() { WaitForMail(); }

void TEngineCore::WaitForMail() { fMail->waitForDone(); }

// An injected clock, when present, replaces the system time, so tests can fix the time of readings
// and alarms.
TDateTime TEngineCore::Now() const { return fEnv.now ? fEnv.now() : ::Now(); }

QByteArray TEngineCore::Greeting() const {
  return QByteArray("Sondel logging engine ") + kEngineVersion + " ready\r\n";
}

// Only the first space-separated word is compared, without regard to case, so "quit now" also
// counts.
bool TEngineCore::IsQuit(const QString& line) {
  return line.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("QUIT"), Qt::CaseInsensitive) == 0;
}

// ALARM_TEST gets a future that resolves when the mail worker finishes; every other command is
// answered at once with a future that is already ready.
QFuture<QByteArray> TEngineCore::Reply(const QString& line) {
  if (line.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("ALARM_TEST"), Qt::CaseInsensitive) == 0)
    return AlarmTest(line.section(QLatin1Char(' '), 1).trimmed());
  return QtFuture::makeReadyFuture(Answer(line));
}

// Blocks until the future holds its result; for ALARM_TEST this means waiting for the SMTP
// exchange on the worker.
QByteArray TEngineCore::Execute(const QString& line) { return Reply(line).result(); }

// The command word is upper-cased, so commands match without regard to case, while args keep their
// case and spacing for names and paths.
QByteArray TEngineCore::Answer(const QString& line) {
  const qsizetype space = line.indexOf(QLatin1Char(' '));
  const QString word = (space < 0 ? line : line.left(space)).toUpper();
  const QString args = space < 0 ? QString() : line.mid(space + 1);
  const TDateTime now = Now();

  // Success answers end in a status line such as "200 Ok", and list answers put "END" before it.
  // FILES and DATA end with END and no status line; the numbers differ by command.
  if (word == QLatin1String("VERSION")) return Join({QString::fromLatin1(kEngineVersion), QStringLiteral("200 Ok")});
  if (word == QLatin1String("RCVRS")) {
    QStringList out{QStringLiteral("OK")};
    for (const TSimReceiver& r : fConfig.receivers) out << r.name << QString::number(r.type);
    return Join(out << QStringLiteral("END") << QStringLiteral("200 Ok"));
  }
  if (word == QLatin1String("TXS"))
    return Join(QStringList{QStringLiteral("OK")} + TransmitterLines(now) +
                QStringList{QStringLiteral("END"), QStringLiteral("200 Ok")});
  // The first line after OK is the current time as a floating-point day number; the receiver's
  // binary table follows in base64.
  if (word == QLatin1String("RAW")) {
    const TSimReceiver* rx = fConfig.Receiver(args.trimmed());
    if (!rx) return Join({QStringLiteral("NO"), QStringLiteral("Unknown receiver %1").arg(args.trimmed())});
    return Join(QStringList{QStringLiteral("OK"), FloatToStr(now)} + Base64Lines(BuildTransmitterTable(*rx, now)) +
                QStringList{QStringLiteral("END"), QStringLiteral("200 Ok")});
  }
  if (word == QLatin1String("FILES")) return Join(DataFiles() << QStringLiteral("END"));
  // A refused or unreadable file gets the header and "211 Ok" without a line count, so a client
  // can tell it apart from a found file, which gets a count, the base64 lines and END.
  if (word == QLatin1String("DATA")) {
    const QString path = ServableFile(args);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
      return Join({QStringLiteral("DATA ") + args, QStringLiteral("211 Ok")});
    const QStringList lines = Base64Lines(f.readAll());
    return Join(QStringList{QStringLiteral("DATA ") + args, QString::number(lines.size())} + lines +
                QStringList{QStringLiteral("END")});
  }
  // Lists name and relative path in pairs, only for receivers that have had a file written since
  // the core started.
  if (word == QLatin1String("HIST")) {
    QStringList out;
    for (const TSimReceiver& r : fConfig.receivers)
      if (fCurrentFile.contains(r.name)) out << r.name << Relative(fCurrentFile.value(r.name));
    return Join(out << QStringLiteral("241 Ok"));
  }
  // Three states: STOPPED, OK when every receiver logs, and FAULT listing each failing receiver
  // with its reason.
  if (word == QLatin1String("STATE")) {
    if (!fLogging) return Join({QStringLiteral("STOPPED"), QStringLiteral("Logging stopped")});
    if (fNotLogging.isEmpty()) return Join({QStringLiteral("OK"), QStringLiteral("Logging running")});
    QStringList which;
    for (const TSimReceiver& r : fConfig.receivers)
      if (fNotLogging.contains(r.name)) which << QStringLiteral("%1 (%2)").arg(r.name, fNotLogging.value(r.name));
    return Join({QStringLiteral("FAULT"),
                 QStringLiteral("Logging running, but not for %1").arg(which.join(QStringLiteral("; ")))});
  }
  if (word == QLatin1String("STATUS"))
    return Join(QStringList{QStringLiteral("OK")} + Status(now) +
                QStringList{QStringLiteral("END"), QStringLiteral("200 Ok")});
  if (word == QLatin1String("DOWN")) {
    // The second line tells the state the command found.
    const QString was = fLogging ? QStringLiteral("STARTED") : QStringLiteral("ALLSTOP");
    // The audit entry is written only on an actual change from running to stopped; a DOWN while
    // already stopped records nothing.
    if (fLogging) AuditLogging(QStringLiteral("stopped"));
    fLogging = false;
    return Join({QStringLiteral("200 Ok"), was});
  }
  if (word == QLatin1String("UP")) {
    // As with DOWN, the second line names the state found, so a repeated UP answers STARTED and
    // changes nothing.
    if (fLogging) return Join({QStringLiteral("200 Ok"), QStringLiteral("STARTED")});
    QString error;
    if (!StartLogging(error)) return Join({QStringLiteral("500 Failed"), error});
    AuditLogging(QStringLiteral("started"));
    // ALLSTOP here reports the state before this command started logging.
    return Join({QStringLiteral("200 Ok"), QStringLiteral("ALLSTOP")});
  }
  if (word == QLatin1String("ALARM")) return Join(CurrentAlarms(now) << QStringLiteral("201 Ok"));
  if (word == QLatin1String("CONF_TEST")) return Join(ConfigTest() << QStringLiteral("293 Ok"));
  // PASS or FAIL comes first, followed by one detail line; there is no status code line.
  if (word == QLatin1String("ARCH_TEST")) {
    bool pass = false;
    const QStringList detail = ArchiveTest(args.trimmed(), pass);
    return Join(QStringList{pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")} + detail);
  }
  // For add and drop, the reply starts with the channel involved, before the message lines.
  if (word == QLatin1String("TX")) {
    int number = 0;
    bool numbered = false;
    const QStringList lines = TxCommand(args, number, numbered);
    QStringList out;
    if (numbered) out << QString::number(number);
    return Join(out + lines << QStringLiteral("282 Ok"));
  }
  // The unknown word is cut to 32 characters so that a long line is not echoed in full.
  return Join({QStringLiteral("500 Unknown command %1").arg(word.left(32))});
}

// Each call simulates fresh readings at now, so two TXS answers can differ.
QStringList TEngineCore::TransmitterLines(TDateTime now) const {
  // serial,receiver,channel,type code,state,first value,second value,name
  QStringList out;
  for (const TSimReceiver& rx : fConfig.receivers)
    for (const TSimTransmitter& tx : rx.transmitters) {
      const TSimReading r = SimulateReading(tx, now);
      out << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                 .arg(tx.serial)
                 .arg(rx.name)
                 .arg(tx.channel)
                 .arg(r.typeCode)
                 .arg(r.state)
                 .arg(r.value1, 0, 'f', 1)
                 .arg(r.value2, 0, 'f', 1)
                 .arg(Plain(tx.name));
    }
  return out;
}

QString TEngineCore::Relative(const QString& absolutePath) const {
  // Paths use backslashes, as the protocol's clients expect; DATA accepts either separator back.
  QString rel = QDir(fEnv.dataFolder).relativeFilePath(absolutePath);
  return rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// An empty data folder gives an empty list; otherwise every .drc file below the folder is listed,
// subfolders included, sorted by relative path.
QStringList TEngineCore::DataFiles() const {
  QStringList out;
  if (fEnv.dataFolder.isEmpty()) return out;
  // When the folder cannot be resolved, root is empty and every symbolic link is skipped.
  const QString root = QFileInfo(fEnv.dataFolder).canonicalFilePath();
  QDirIterator it(fEnv.dataFolder, {QStringLiteral("*.drc")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo f(it.nextFileInfo());
    // A link is listed only when it stays inside the folder (DATA would refuse it anyway).
    if (f.isSymLink() && (root.isEmpty() || !f.canonicalFilePath().startsWith(root + QLatin1Char('/')))) continue;
    // Plain files are listed by the path of the iterator, without resolving links.
    out << Relative(f.filePath());
  }
  out.sort();
  return out;
}

// Returns an absolute canonical path that may be served, or an empty string for refusal; callers
// test for the empty result.
QString TEngineCore::ServableFile(const QString& name) const {
  QString rel = name.trimmed();
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Absolute paths and drive-letter forms such as "C:x.drc" are refused before any file system
  // lookup.
  if (rel.isEmpty() || !IsDataFileName(rel) || fEnv.dataFolder.isEmpty() || QDir::isAbsolutePath(rel) ||
      (rel.size() >= 2 && rel[1] == QLatin1Char(':')))
    return {};
  const QString root = QFileInfo(fEnv.dataFolder).canonicalFilePath();
  // The canonical path is empty when the file does not exist, so missing files are refused by the
  // next check too.
  const QString path = QFileInfo(root + QLatin1Char('/') + rel).canonicalFilePath();  // resolves ".." and links
  // After ".." and links are resolved, the target must still lie below the root, be a regular file
  // and end in ".drc"; a link named a.drc that points to some other file fails that last test.
  if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile() ||
      !IsDataFileName(path))
    return {};
  return path;
}

// Uptime is a day count: 1.5 days gives days 1 and minutes 720, shown as "1 d 12 h 0 min"; a clock
// before fStarted counts as 0.
QStringList TEngineCore::Status(TDateTime now) const {
  QStringList s;
  const double up = qMax(0.0, now - fStarted);
  const int days = int(up);
  const int minutes = int(std::lround((up - days) * 1440));
  s << QStringLiteral("Sondel logging engine %1 (engine file %2, service %3)")
           .arg(QString::fromLatin1(kEngineVersion), fEngineVersion.isEmpty() ? QStringLiteral("-") : fEngineVersion,
                fServiceVersion.isEmpty() ? QStringLiteral("-") : fServiceVersion);
  // While logging is stopped, per-receiver failures are left out and the line says only "stopped".
  if (fLogging && !fNotLogging.isEmpty())
    s << QStringLiteral("Logging: running, but not for %1 of %2 receivers")
             .arg(fNotLogging.size())
             .arg(fConfig.receivers.size());
  else
    s << QStringLiteral("Logging: %1").arg(fLogging ? QStringLiteral("running") : QStringLiteral("stopped"));
  if (!fLastError.isEmpty()) s << QStringLiteral("Last error: %1").arg(fLastError);
  s << QStringLiteral("Started: %1 (up %2 d %3 h %4 min)")
           .arg(When(fStarted))
           .arg(days)
           .arg(minutes / 60)
           .arg(minutes % 60);
  s << QStringLiteral("Scan interval: %1 s, scans written: %2").arg(fConfig.scanSeconds).arg(fScansWritten);
  s << QStringLiteral("Data folder: %1").arg(fEnv.dataFolder);
  for (const TSimReceiver& rx : fConfig.receivers) {
    int live = 0;
    for (const TSimTransmitter& tx : rx.transmitters) live += SimulateReading(tx, now).HasReading() ? 1 : 0;
    s << QStringLiteral("Receiver %1 (type %2, %3 slots): %4 transmitters, %5 reporting")
             .arg(rx.name)
             .arg(rx.type)
             .arg(rx.SlotCount())
             .arg(rx.transmitters.size())
             .arg(live);
    if (fLogging && fNotLogging.contains(rx.name))
      s << QStringLiteral("  not logging: %1").arg(fNotLogging.value(rx.name));
    for (const TSimTransmitter& tx : rx.transmitters) {
      const TSimReading r = SimulateReading(tx, now);
      QString line =
          QStringLiteral("  ch %1 %2 %3: %4").arg(tx.channel, 2).arg(tx.serial).arg(tx.name, ReadingText(tx, r));
      if (tx.lowBattery) line += QStringLiteral(", battery low (%1 V)").arg(r.battery, 0, 'f', 2);
      s << line;
    }
  }
  const QStringList files = DataFiles();
  s << QStringLiteral("Data files: %1").arg(files.size());
  for (const TSimReceiver& rx : fConfig.receivers)
    if (fCurrentFile.contains(rx.name)) s << QStringLiteral("  writing %1").arg(Relative(fCurrentFile.value(rx.name)));
  s << QStringLiteral("Alarms: %1").arg(CurrentAlarms(now).size());
  if (fMailer) s << fMailer->StatusLines();
  return s;
}

// Each check gives one line that starts with "OK    " or "FAIL  ". The configuration check reads
// the file on disk again, so it can fail while the in-memory configuration is still valid.
QStringList TEngineCore::ConfigTest() const {
  QStringList s;
  auto check = [&](bool ok, const QString& what) {
    s << (ok ? QStringLiteral("OK    ") : QStringLiteral("FAIL  ")) + what;
  };
  const QFileInfo data(fEnv.dataFolder);
  check(!fEnv.dataFolder.isEmpty() && data.isDir() && data.isWritable(),
        QStringLiteral("data folder %1 exists and is writable").arg(fEnv.dataFolder));
  TEngineConfig onDisk;
  QString error;
  const bool cfgOk = onDisk.Load(fEnv.configPath, error);
  check(cfgOk, cfgOk ? QStringLiteral("configuration %1 reads").arg(fEnv.configPath)
                     : QStringLiteral("configuration: %1").arg(error));
  // The receiver count check fails only when no receiver is configured; each receiver with no
  // transmitters fails its own line.
  check(!fConfig.receivers.isEmpty(), QStringLiteral("%1 receiver(s) configured").arg(fConfig.receivers.size()));
  for (const TSimReceiver& rx : fConfig.receivers)
    check(!rx.transmitters.isEmpty(), QStringLiteral("receiver %1: %2 of %3 slots used")
                                          .arg(rx.name)
                                          .arg(rx.transmitters.size())
                                          .arg(rx.SlotCount()));
  const TSmtpSettings smtp = fEnv.smtp ? fEnv.smtp() : TSmtpSettings();
  static const char* const kSecurity[] = {"no TLS", "STARTTLS", "TLS"};
  // Listed as OK either way: having no SMTP host only disables alarm mails and does not count as a
  // configuration error.
  check(true, smtp.host.isEmpty() ? QStringLiteral("no SMTP host configured: alarm mails are not sent")
                                  : QStringLiteral("SMTP host %1 (%2, %3)")
                                        .arg(smtp.Server(), QLatin1String(kSecurity[smtp.security]),
                                             smtp.user.isEmpty() ? QStringLiteral("no sign-in")
                                                                 : QStringLiteral("signing in as ") + smtp.user));
  check(fEnv.alarmIntervalMinutes >= 0, QStringLiteral("alarm interval %1 min").arg(fEnv.alarmIntervalMinutes));
  return s;
}

// pass stays false on every early return, and the detail is always a single line.
QStringList TEngineCore::ArchiveTest(const QString& folder, bool& pass) const {
  pass = false;
  if (folder.isEmpty()) return {QStringLiteral("No folder given")};
  QString local = folder;
  local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!QFileInfo(local).isDir()) return {QStringLiteral("Folder %1 does not exist").arg(folder)};
  // The probe is a QTemporaryFile, so it is removed when it goes out of scope; the folder keeps no
  // trace of a passed test.
  QTemporaryFile probe(QDir(local).filePath(QStringLiteral("sondeltest_XXXXXX.tmp")));
  if (!probe.open()) return {QStringLiteral("Cannot create a file in %1: %2").arg(folder, probe.errorString())};
  const QByteArray text = "Sondel archive probe\r\n";
  // A short write or a failed flush counts as a failure, even though the file was created.
  pass = probe.write(text) == text.size() && probe.flush();
  return {pass ? QStringLiteral("Probe file written and removed in %1").arg(folder)
               : QStringLiteral("Cannot write in %1").arg(folder)};
}

namespace {
// The alarm test log is written by the engine thread and the mail worker.
void LogAlarmTest(const QString& folder, const QString& line) {
  // The mutex is static and shared by every caller, so lines from the engine thread and the mail
  // worker never interleave in the file.
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QFile log(QDir(folder).filePath(QStringLiteral("alarmtests.log")));
  if (log.open(QIODevice::Append | QIODevice::Text)) log.write((line + QLatin1Char('\n')).toUtf8());
}
}  // namespace

// Uses the first address parsed from the configured sender; when none parses, it falls back to a
// fixed local address.
QString TEngineCore::SenderAddress() const {
  return MailAddresses(fEnv.senderAddress).value(0, QStringLiteral("sondel@localhost"));
}

// The count in the first line grows with every test, including tests that send no mail. Only
// escaped client text reaches the log and the reply.
QFuture<QByteArray> TEngineCore::AlarmTest(const QString& addresses) {
  ++fAlarmTests;
  QStringList out;
  out << QStringLiteral("Test alarm %1 recorded for %2")
             .arg(fAlarmTests)
             .arg(addresses.isEmpty() ? QStringLiteral("(no address)") : Escaped(addresses));
  LogAlarmTest(fEnv.logsFolder, When(Now()) + QStringLiteral(" test alarm to ") + Escaped(addresses));
  TSmtpSettings server = fEnv.smtp ? fEnv.smtp() : TSmtpSettings();
  TMailMessage mail;
  mail.to = MailAddresses(addresses);
  if (server.host.isEmpty())
    out << QStringLiteral("FAIL  No SMTP host configured: no mail was sent");
  else if (mail.to.isEmpty())
    out << QStringLiteral("FAIL  No valid address: no mail was sent");
  // Any line added after the first one is a FAIL, so the answer is complete without the worker and
  // returns ready.
  if (out.size() > 1) return QtFuture::makeReadyFuture(Join(out << QStringLiteral("294 Ok")));
  mail.from = SenderAddress();
  mail.subject = QStringLiteral("Sondel test alarm");
  mail.body = QStringLiteral("This is a test alarm of the Sondel logging service, sent at %1.\n").arg(When(Now()));
  // The answer must reach the client before its wait for a line ends.
  server.stepSeconds = qMin(server.stepSeconds, kTestMailSeconds);
  server.totalSeconds = kTestMailSeconds;
  const QString logs = fEnv.logsFolder;
  // The promise is shared with the worker job, so it lives until the worker has added the result,
  // even after this method returns.
  auto promise = std::make_shared<QPromise<QByteArray>>();
  QFuture<QByteArray> reply = promise->future();
  promise->start();
  // A slow mail server must not hold up the protocol: send on the worker.
  fMail->start([mail, server, logs, out, promise]() mutable {
    // Captured by value and mutable, so the job adds its result line to its own copy of out and
    // the worker touches no member of the core.
    const QString to = mail.to.join(QStringLiteral(", "));
    TSmtpAnswer answer;
    QString error;
    const bool sent = SendSmtpMail(
        server, {mail.from, mail.to, MailText(mail, QDateTime::currentDateTime(), NewMessageId(mail.from))}, &answer,
        &error);
    LogAlarmTest(logs, sent ? QStringLiteral("  mail to %1 accepted by %2: %3").arg(to, server.Server(), answer.last)
                            : QStringLiteral("  mail to %1 failed: %2").arg(to, error));
    out << (sent ? QStringLiteral("OK    mail to %1 accepted by %2: %3").arg(to, server.Server(), answer.last)
                 : QStringLiteral("FAIL  mail to %1 not sent: %2").arg(to, error));
    // The future completes only here; a caller of Execute waits until this point.
    promise->addResult(Join(out << QStringLiteral("294 Ok")));
    promise->finish();
  });
  return reply;
}

// Sends nothing when the transmitter has no contacts. A missing SMTP host is logged rather than
// queued, so this alarm is never mailed later, because TrackAlarms has already marked it as
// mailed.
void TEngineCore::MailAlarm(const TSimReceiver& rx, const TSimTransmitter& tx, const QString& what, TDateTime since) {
  TMailMessage mail;
  mail.to = MailAddresses(fEnv.alarmContacts ? fEnv.alarmContacts(tx.serial) : QString());
  if (mail.to.isEmpty()) return;
  const TSmtpSettings server = fEnv.smtp ? fEnv.smtp() : TSmtpSettings();
  if (server.host.isEmpty()) {
    Log(QStringLiteral("Alarm of %1 on %2: no SMTP host configured, no mail sent").arg(tx.name, rx.name));
    return;
  }
  mail.from = SenderAddress();
  mail.subject = QStringLiteral("Sondel alarm: %1: %2").arg(tx.name, what);
  mail.body = QStringLiteral(
                  "Alarm of transmitter %1 (serial %2) on receiver %3, channel %4:\n%5 since %6.\n\n"
                  "Sent by the Sondel logging service.\n")
                  .arg(tx.name)
                  .arg(tx.serial)
                  .arg(rx.name)
                  .arg(tx.channel)
                  .arg(what, When(since));
  // The mailer gets the settings as they are at this moment before the mail is queued.
  fMailer->SetServer(server);
  fMailer->Queue(mail);
}

// The args read "RECEIVER OP SERIAL [CHANNEL]"; number is set only for add and drop, and is 0 when
// nothing matched.
QStringList TEngineCore::TxCommand(const QString& args, int& number, bool& numbered) {
  const QStringList w = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString op = w.value(1).toLower();
  numbered = op == QLatin1String("add") || op == QLatin1String("drop");
  number = 0;
  // Reload ignores the receiver word; the in-memory configuration is replaced only when the file
  // parses completely.
  if (op == QLatin1String("reload")) {
    TEngineConfig fresh;
    QString error;
    if (!fresh.Load(fEnv.configPath, error)) return {QStringLiteral("Reload failed: %1").arg(error)};
    fConfig = fresh;
    return {QStringLiteral("Configuration reloaded")};
  }
  TSimReceiver* rx = fConfig.Receiver(w.value(0));
  if (!rx) return {QStringLiteral("Unknown receiver %1").arg(w.value(0))};
  bool ok = false;
  const quint32 serial = w.value(2).toUInt(&ok);
  if (!ok || serial == 0 || serial > 0x7fffffffu) return {QStringLiteral("Bad serial number")};
  // A missing or non-numeric channel gives 0, which means "choose a free channel".
  const int wanted = w.size() > 3 ? w[3].toInt() : 0;
  if (op == QLatin1String("add")) {
    // Adding a serial that is already present reports its channel and changes nothing, so a
    // repeated add is harmless.
    for (const TSimTransmitter& t : rx->transmitters)
      if (t.serial == serial) {
        number = t.channel;
        return {QStringLiteral("Transmitter %1 already on channel %2").arg(serial).arg(t.channel)};
      }
    int channel = wanted;
    // Picks the lowest free channel; for example, with channels 1, 2 and 4 in use on an 8-slot
    // receiver, channel 3 is chosen.
    if (channel <= 0)
      for (int c = 1; c <= rx->SlotCount() && channel <= 0; ++c)
        if (!rx->OnChannel(c)) channel = c;
    // Covers a full receiver, where channel stays 0, as well as a requested channel that is out of
    // range or taken.
    if (channel < 1 || channel > rx->SlotCount() || rx->OnChannel(channel))
      return {QStringLiteral("No free channel for transmitter %1").arg(serial)};
    TSimTransmitter t;
    t.channel = channel;
    t.serial = serial;
    t.kind = TSimKind::TempHumidity;
    t.name = QStringLiteral("Tx %1").arg(serial);
    rx->transmitters << t;
    // Sorting keeps transmitters in channel order, so ToText writes them in that order.
    std::sort(rx->transmitters.begin(), rx->transmitters.end(),
              [](const TSimTransmitter& a, const TSimTransmitter& b) { return a.channel < b.channel; });
    number = channel;
  } else if (op == QLatin1String("drop")) {
    for (int i = 0; i < rx->transmitters.size(); ++i)
      if (rx->transmitters[i].serial == serial) {
        number = rx->transmitters[i].channel;
        rx->transmitters.removeAt(i);
        break;
      }
    // Channels start at 1, so a number still 0 means no transmitter with that serial was found.
    if (number == 0) return {QStringLiteral("Transmitter %1 not on %2").arg(serial).arg(rx->name)};
  } else {
    // An unknown op gives no leading number line, even though the receiver and serial were valid.
    numbered = false;
    return {QStringLiteral("Unknown operation %1").arg(op.left(16))};
  }
  // The change stays in memory even when saving fails; the reply says so.
  if (!fConfig.Save(fEnv.configPath))
    return {QStringLiteral("Changed, but %1 could not be saved").arg(fEnv.configPath)};
  return {QStringLiteral("Saved to %1").arg(fEnv.configPath)};
}

// The data folder is created if missing. Clearing fLastError gives a fresh start, but the
// per-receiver fNotLogging entries stay until a write succeeds.
bool TEngineCore::StartLogging(QString& error) {
  if (fEnv.dataFolder.isEmpty() || !QDir().mkpath(fEnv.dataFolder) || !QFileInfo(fEnv.dataFolder).isWritable()) {
    error = QStringLiteral("Data folder %1 is not writable").arg(fEnv.dataFolder);
    return false;
  }
  fLogging = true;
  fLastError.clear();
  return true;
}

// An empty list, or no file-name function, counts as success without writing anything.
bool TEngineCore::WriteScans(const TSimReceiver& rx, const QList<TDateTime>& times) {
  if (times.isEmpty() || !fEnv.fileName) return true;
  // Group consecutive scans by the file they belong to; files change at
  // most on the hour, so the name is asked for once per hour.
  auto hour = [](TDateTime t) { return qint64(std::floor(t * 24.0 + 1e-9)); };
  // Example: scans at 10:58, 10:59 and 11:00 go to one append when fileName gives the same path
  // for 10:00 and 11:00, and to two appends when the file changes at 11:00.
  int from = 0;
  while (from < times.size()) {
    const QString path = fEnv.fileName(rx.name, times[from]);
    int to = from + 1;
    // h moves on when a new hour keeps the same file, so each following hour is compared with the
    // latest one and not with the first.
    for (qint64 h = hour(times[from]); to < times.size(); ++to) {
      if (hour(times[to]) != h) {
        if (fEnv.fileName(rx.name, times[to]) != path) break;
        h = hour(times[to]);
      }
    }
    QString error, kept;
    // kept, when filled, carries a message from AppendScans, which is logged whether or not the
    // write succeeded.
    const bool written = AppendScans(path, rx, times.mid(from, to - from), error, &kept);
    if (!kept.isEmpty()) Log(QStringLiteral("Receiver %1: %2").arg(rx.name, kept));
    // Stops at the first failed group; later groups are not tried, and the receiver stays in
    // fNotLogging until a later write succeeds.
    if (!written) {
      fLastError = error;
      SetNotLogging(rx.name, error);
      return false;
    }
    SetNotLogging(rx.name, QString());
    if (fNotLogging.isEmpty()) fLastError.clear();  // writing works again
    fScansWritten += to - from;
    fCurrentFile.insert(rx.name, path);
    from = to;
  }
  return true;
}

// Alarms are tracked even while logging is stopped; only writing scans depends on fLogging.
void TEngineCore::ScanAll(TDateTime when) {
  // Waiting mails go out with the settings as they are now (a password put right, say).
  if (fMailer && fEnv.smtp && fMailer->Waiting() > 0) fMailer->SetServer(fEnv.smtp());
  for (const TSimReceiver& rx : fConfig.receivers) {
    TrackAlarms(rx, when);
    if (fLogging) WriteScans(rx, {when});
  }
}

// Does nothing when the reason is unchanged, so the log records only changes, not every failing
// scan.
void TEngineCore::SetNotLogging(const QString& receiver, const QString& reason) {
  const QString was = fNotLogging.value(receiver);
  if (reason == was) return;
  if (reason.isEmpty()) {
    fNotLogging.remove(receiver);
    Log(QStringLiteral("Receiver %1 logs again").arg(receiver));
  } else {
    fNotLogging.insert(receiver, reason);
    Log(QStringLiteral("Receiver %1 is not logging: %2").arg(receiver, reason));
  }
}

// Logs are written to the logs folder through EngineLog.
void TEngineCore::Log(const QString& text) const { EngineLog(fEnv.logsFolder, text); }

// Present while a receiver's history is being filled; a fill cut short by a
// crash finds it on the next start and goes on.
QString TEngineCore::HistoryMarker(const QString& receiver) const {
  return QDir(fEnv.dataFolder).filePath(QStringLiteral(".history-fill-") + receiver);
}

// The minute after the last scan the readers reach in the receiver's files
// of the window; the fill writes in time order, so everything before it is
// there.
qint64 TEngineCore::ResumeMinute(const TSimReceiver& rx, qint64 first, qint64 last) {
  // Searches hour by hour, from the newest hour back to the oldest, and asks each file only once
  // when several hours share it.
  QString previous;
  for (qint64 hour = last / 60; hour >= first / 60; --hour) {
    // The middle of the hour, so fileName gets a time that lies clearly within that hour.
    const TDateTime within = (double(hour) + 0.5) / 24.0;
    const QString path = fEnv.fileName(rx.name, within);
    if (path == previous) continue;
    previous = path;
    QString kept;
    const TDateTime scan = LastScanTime(path, rx, within, &kept);
    if (!kept.isEmpty()) Log(QStringLiteral("Receiver %1: %2").arg(rx.name, kept));
    // Returns the minute after the last scan found, never earlier than first; a scan at minute
    // 1000 gives 1001. The small offset keeps a scan stored exactly at a minute's start in that
    // minute.
    if (scan > 0) return std::max(first, qint64(std::floor(scan * 1440.0 + 1e-6)) + 1);
  }
  return first;
}

// Returns the number of scans written. It writes only for receivers that have no data file yet or
// a marker left by an unfinished fill.
int TEngineCore::FillHistory(TDateTime until) {
  const qint64 before = fScansWritten;
  // history_days 0 turns the fill off; so does having no file-name function.
  if (fConfig.historyDays <= 0 || !fEnv.fileName) return 0;
  const QStringList existing = DataFiles();
  const double step = 1.0 / 1440.0;  // one scan a minute, whatever the live rate
  // last is the minute before the one holding until, so history never overlaps the first live
  // scan.
  const qint64 last = qint64(std::floor(until * 1440.0)) - 1;
  // The window holds historyDays*1440 minutes, for example 10080 for 7 days, ending at last.
  const qint64 first = last - qint64(fConfig.historyDays) * 1440 + 1;
  for (const TSimReceiver& rx : fConfig.receivers) {
    QFile marker(HistoryMarker(rx.name));
    qint64 from = first;
    // An existing marker means an earlier fill stopped part way, so the fill restarts after the
    // last scan that was written.
    if (marker.exists()) {
      from = ResumeMinute(rx, first, last);
      Log(QStringLiteral("Receiver %1: history fill resumed at %2").arg(rx.name, When(double(from) * step)));
    } else {
      // A receiver's data file names contain "_NAME.", so a receiver called A does not match a
      // file of a receiver called AB.
      const QString tag = QLatin1Char('_') + rx.name + QLatin1Char('.');
      bool has = false;
      for (const QString& f : existing) has = has || f.contains(tag, Qt::CaseInsensitive);
      if (has) continue;
      // The marker must exist before any scan is written; if it cannot be created, the receiver is
      // marked as not logging and gets no history.
      if (!marker.open(QIODevice::WriteOnly)) {
        SetNotLogging(rx.name, QStringLiteral("cannot write %1: %2").arg(marker.fileName(), marker.errorString()));
        continue;
      }
      marker.close();
    }
    QList<TDateTime> times;
    for (qint64 m = from; m <= last; ++m) times << double(m) * step + step / 4;  // 15 s past the minute
    if (!WriteScans(rx, times)) continue;  // the marker stays: the next start goes on
    // Removed only after every scan was written.
    marker.remove();
  }
  return int(fScansWritten - before);
}

// With no limits function, no alarms are tracked at all; readings with no signal neither start nor
// end an alarm.
void TEngineCore::TrackAlarms(const TSimReceiver& rx, TDateTime when) {
  if (!fEnv.limits) return;
  // The interval in days: for example, 5 minutes is 5/1440, so an alarm that starts at 10:00
  // counts from 10:00 onward when the interval is 0, and from 10:05 when it is 5.
  const double interval = double(qMax(0, fEnv.alarmIntervalMinutes)) / 1440.0;
  for (const TSimTransmitter& tx : rx.transmitters) {
    const TSimReading r = SimulateReading(tx, when);
    if (!r.HasReading()) continue;
    const TTxLimits lim = fEnv.limits(tx.serial);
    QString what;
    // A limit pair is used only when high is above low, so a pair left equal, such as 0 and 0,
    // turns that check off.
    if (HasTemperature(tx.kind) && lim.highTemp > lim.lowTemp) {
      if (r.value1 > lim.highTemp)
        what = QStringLiteral("temperature %1 above %2").arg(r.value1, 0, 'f', 1).arg(lim.highTemp, 0, 'f', 1);
      else if (r.value1 < lim.lowTemp)
        what = QStringLiteral("temperature %1 below %2").arg(r.value1, 0, 'f', 1).arg(lim.lowTemp, 0, 'f', 1);
    }
    // Humidity is checked only when temperature gave no alarm, so one transmitter has at most one
    // alarm text at a time.
    if (what.isEmpty() && tx.kind == TSimKind::TempHumidity && lim.highRH > lim.lowRH) {
      if (r.value2 > lim.highRH)
        what = QStringLiteral("humidity %1 above %2").arg(r.value2, 0, 'f', 1).arg(lim.highRH, 0, 'f', 1);
      else if (r.value2 < lim.lowRH)
        what = QStringLiteral("humidity %1 below %2").arg(r.value2, 0, 'f', 1).arg(lim.lowRH, 0, 'f', 1);
    }
    // A reading back in range ends the alarm at once, and it loses its mailed flag, so a later
    // excursion mails again.
    if (what.isEmpty()) {
      fOutOfRange.remove(tx.serial);
      continue;
    }
    const QString text =
        QStringLiteral("%1 %2 %3 %4: %5").arg(rx.name).arg(tx.channel).arg(tx.serial).arg(tx.name, what);
    // Keyed by serial, so one record is kept per transmitter serial.
    auto it = fOutOfRange.find(tx.serial);
    if (it == fOutOfRange.end())
      it = fOutOfRange.insert(tx.serial, {when, text});
    else
      it->what = text;  // the alarm keeps its start, the text follows the reading
    // One mail when the alarm counts (the same moment ALARM lists it).
    if (fMailer && !it->mailed && when - it->since + 1e-9 >= interval) {
      // Marked before sending is attempted, so each continuous excursion sends at most one mail,
      // even when the mail is not sent.
      it->mailed = true;
      MailAlarm(rx, tx, what, it->since);
    }
  }
}

// Uses the same threshold and 1e-9 tolerance as TrackAlarms; lines are sorted, which orders them
// by receiver name first.
QStringList TEngineCore::CurrentAlarms(TDateTime now) const {
  QStringList out;
  const double interval = double(qMax(0, fEnv.alarmIntervalMinutes)) / 1440.0;
  for (auto it = fOutOfRange.cbegin(); it != fOutOfRange.cend(); ++it)
    if (now - it->since + 1e-9 >= interval) out << it->what + QStringLiteral(" since ") + When(it->since);
  out.sort();
  return out;
}
