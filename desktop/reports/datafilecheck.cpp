/*
 * Turns what the reader met in one file into a TDataFileCheck, and formats its damage as text
 * lines. CheckFileReading handles the empty, unopened and headerless cases first, each ending the
 * check with a single damage. Otherwise it records the slot count and the intact scans, and words
 * each damaged stretch. The wording depends on whether reading resumed after the stretch and on
 * its error code.
 */
#include "desktop/reports/datafilecheck.h"

#include <QFileInfo>
#include <memory>

#include "common/sondelsettings.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/scanstore.h"
#include "platform/datapath.h"
#include "platform/datetimeformat.h"

namespace {
QString Stamp(TDateTime t) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t); }

// What the reader lost between the last intact scan and the next one.
QString Between(bool haveLast, TDateTime last, bool haveNext, TDateTime next) {
  // For example, with both stamps known this gives "the scans between <last> and <next> are lost",
  // each stamp as yyyy-mm-dd hh:nn.
  if (haveLast && haveNext) return QStringLiteral("the scans between %1 and %2 are lost").arg(Stamp(last), Stamp(next));
  if (haveNext) return QStringLiteral("the scans before %1 are lost").arg(Stamp(next));
  if (haveLast) return QStringLiteral("the scans after %1 are lost").arg(Stamp(last));
  return QStringLiteral("no scan could be read");
}
}  // namespace

TDataFileCheck CheckFileReading(const TFileReading& r) {
  TDataFileCheck c;
  c.Path = r.path;
  // An empty file counts as opened, so its message is printed with offset 0.
  if (r.empty) {
    c.Opened = true;
    c.Damage.append({0, QStringLiteral("empty file: no scans")});
    return c;
  }
  // Opened stays false here, so DescribeDataFileCheck prints this message without an offset.
  if (!r.opened) {
    c.Damage.append({0, QFileInfo::exists(r.path) ? QStringLiteral("cannot be read: ") + r.openError
                                                  : QStringLiteral("no such file")});
    return c;
  }
  c.Opened = true;
  // Only layouts 1 to 4 taken from the header are known. Any other layout ends the check with
  // Slots and Scans left at 0.
  const bool known = r.layoutFromHeader && r.layout >= 1 && r.layout <= 4;
  if (!known) {
    c.Damage.append({r.openErrorOffset, QStringLiteral("no data file header (%1 bytes): nothing read").arg(r.size)});
    return c;
  }
  // Layouts 1 and 3 give 8 slots; layouts 2 and 4 give 32.
  c.Slots = (r.layout == 1 || r.layout == 3) ? 8 : 32;
  c.Scans = r.intactScans;
  for (const TFileReading::TDamage& d : r.damage) {
    // After a stretch where reading stopped there is no next scan, so only the last intact scan,
    // when there is one, bounds the loss.
    const QString lost = Between(d.haveLast, d.last, !d.stopped, d.next);
    const QString scans = d.lostScans == 1 ? QStringLiteral("1 scan") : QStringLiteral("%1 scans").arg(d.lostScans);
    QString what;
    // Resumed stretches report the bytes skipped; stopped ones report the bytes left unread.
    // Checksum and format codes each get their own wording under a stop.
    if (!d.stopped && d.code == TRFDataStream::ecChecksum)
      what = QStringLiteral("checksum mismatch: %1 lost, %2 bytes skipped to the next intact scan; %3")
                 .arg(scans)
                 .arg(d.skipped)
                 .arg(lost);
    else if (!d.stopped)
      what = QStringLiteral("damaged data skipped: %1 lost, %2 bytes; %3").arg(scans).arg(d.skipped).arg(lost);
    else if (d.code == TRFDataStream::ecChecksum)
      what = QStringLiteral(
                 "checksum mismatch and no intact scan after it: %1 lost, the rest of the file (%2 bytes) "
                 "not read; %3")
                 .arg(scans)
                 .arg(d.rest)
                 .arg(lost);
    else if (d.code == TRFDataStream::ecFormat)
      what = QStringLiteral("damaged data to the end of the file (%1 bytes); %2").arg(d.rest).arg(lost);
    else
      what = QStringLiteral("unknown data: the rest of the file (%1 bytes) not read; %2").arg(d.rest).arg(lost);
    c.Damage.append({d.offset, what, d.lostScans});
  }
  // A readable header with no scans and no recorded damage is still reported as a damage, at the
  // file's end offset, so IsClean is false.
  if (c.Scans == 0 && c.Damage.isEmpty()) c.Damage.append({r.size, QStringLiteral("no scans")});
  return c;
}

// The check reads the file afresh, so it is independent of any collector.
TDataFileCheck CheckDataFile(const QString& path) { return CheckFileReading(ReadDataFile(path, nullptr, -1, false)); }

QString LocateDataFile(const QString& entry) {
  const QString direct = ResolveDataPath(entry);
  // A regular file at the entry as given wins. The data-path form is tried only when settings
  // exist with a non-empty data path.
  if (!direct.isEmpty() && QFileInfo(direct).isFile()) return direct;
  if (gSondelSettings && !gSondelSettings->DataPath().isEmpty()) {
    const QString under = ResolveDataPath(gSondelSettings->DataPath() + QLatin1Char('/') + entry);
    if (!under.isEmpty() && QFileInfo(under).isFile()) return under;
  }
  return {};
}

QStringList DescribeDataFileCheck(const TDataFileCheck& check) {
  QStringList lines;
  for (const TDataFileDamage& d : check.Damage)
    lines.append(check.Opened ? QStringLiteral("%1: offset %2: %3").arg(check.Path).arg(d.Offset).arg(d.What)
                              : QStringLiteral("%1: %2").arg(check.Path, d.What));
  return lines;
}
