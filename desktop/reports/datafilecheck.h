#pragma once
// Reads a data file once (or takes the collector's read of it) to tell a user what, if anything, is wrong with it:
// whether it opens, how many scans read, and each damaged stretch with its
// offset and the scans it cost. The collector skips damage silently; the
// command-line tools name it.

#include <QList>
#include <QString>

struct TDataFileDamage {
  qint64 Offset = 0;
  QString What;       // e.g. "checksum mismatch: 1 scan lost, 1208 bytes skipped to the next intact scan; …"
  int LostScans = 0;  // scans lost there, where the reader can tell (a scan refused, a damaged one)
};

struct TDataFileCheck {
  QString Path;
  bool Opened = false;  // false: missing or unreadable (Damage says why)
  int Scans = 0;        // scans that read intact
  int Slots = 0;        // 8 or 32 from the header; 0 when unknown
  QList<TDataFileDamage> Damage;
  bool IsClean() const { return Opened && Damage.isEmpty(); }
};

struct TFileReading;

TDataFileCheck CheckDataFile(const QString& path);
// The same from what the collector's read of the file met.
TDataFileCheck CheckFileReading(const TFileReading& reading);

// The local file the collector reads for a name: as given, then under the
// settings' data path; empty when there is none.
QString LocateDataFile(const QString& entry);

// "file: offset N: what" lines, one per damage; "file: what" for a file that
// did not open.
QStringList DescribeDataFileCheck(const TDataFileCheck& check);
