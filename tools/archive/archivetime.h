#pragma once
// Times of the archive: data files hold a site's wall time; the archive
// keeps instants (timestamptz). A site's zone turns one into the other,
// including the hour daylight saving repeats.
#include <QHash>
#include <QString>
#include <QTimeZone>

// The machine's zone (an IANA name), the default of a new site.
QString MachineZone();
bool IsZoneName(const QString& zone);

class TSiteClock {
 public:
  explicit TSiteClock(const QString& zone);
  bool IsValid() const { return fZone.isValid(); }
  // Seconds east of UTC at a wall time (seconds since 1970 as if the wall
  // time were UTC). later picks the second pass of a repeated hour; a wall
  // time skipped by a change forward takes the offset before it.
  int Offset(qint64 wall, bool later);
  // Seconds east of UTC at an instant (seconds since 1970).
  int UtcOffset(qint64 utc);

 private:
  int Compute(qint64 wall, bool later) const;
  QTimeZone fZone;
  QHash<qint64, int> fCache[2];  // by quarter hour of wall time
  QHash<qint64, int> fUtcCache;  // by quarter hour
};

// "+02:00" for 7200.
QByteArray OffsetText(int seconds);

// A time of --from or --to: "2009-07-01T00:00" (the site's zone), with an
// offset ("…+05:00", "…Z") or with a zone name ("2009-07-01T00:00
// America/New_York"). utc is the instant as text when the text fixes it,
// else empty; wall the wall time as text.
struct TTimeArgument {
  QString wall, utc;
  qint64 wallSeconds = 0, utcSeconds = 0;
};
bool ParseTimeArgument(const QString& text, TTimeArgument& out);
// Whether a comes after b (as instants when both fix one, else as wall times).
bool IsAfter(const TTimeArgument& a, const TTimeArgument& b);
