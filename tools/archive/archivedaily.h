#pragma once
// The per-day sums of the readings (table readings_daily): per site, day of
// the site's zone, transmitter, name, sensor type, receiver and kind, what
// the monthly statistics and quality figures take from the readings. They
// are kept with the readings in the same transaction, so a month's figures
// read a few thousand rows instead of millions; a day without readings has
// no row.
#include <QString>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

class TArchiveDb;

// The valid values of one channel (temperature or humidity) of a group.
struct TDailyChannel {
  long long count = 0;
  double low = 0, high = 0;
  long double sum = 0, m2 = 0;  // m2: the sum of squared deviations from the mean
  qint64 first = 0, last = 0;   // seconds since 1970, of the first and last value
  void Add(double value, qint64 time);
  void Merge(const TDailyChannel& other);
  long double Mean() const { return count > 0 ? sum / count : 0; }
};

struct TDailyKey {
  qint64 day = 0;  // Julian day of the site's zone
  int32_t serial = 0;
  QString name;  // empty for none
  int port = 0, receiver = 0;
  char kind = 0;  // B, R or T
  bool operator<(const TDailyKey& o) const;
  bool operator==(const TDailyKey& o) const;
};

struct TDailySums {
  TDailyChannel temperature, humidity;
  long long mktCount = 0, validCount = 0;
  long double mktSum = 0;  // of the valid temperatures' MKT terms
  qint64 lastValid = std::numeric_limits<qint64>::min();
};

// The sums of the readings a load brings, to be added to readings_daily.
class TDailyTotals {
 public:
  explicit TDailyTotals(double activationOverR) : fActivation(activationOverR) {}
  // One reading as stored: temperature and humidity null when absent.
  void Add(const TDailyKey& key, qint64 time, bool valid, bool validTemperature, const double* temperature,
           const double* humidity);
  bool IsEmpty() const { return fGroups.empty(); }
  void Clear() {
    fGroups.clear();
    fLast.clear();
  }
  // Adds them to the site's rows, inside the caller's transaction.
  bool Store(TArchiveDb& db, int siteId, QString* error = nullptr) const;

 private:
  double fActivation;
  std::map<TDailyKey, TDailySums> fGroups;
  // Readings come a minute at a time, one per transmitter: a transmitter's
  // next one is mostly in the group of the one before.
  std::unordered_map<int32_t, std::pair<TDailyKey, TDailySums*>> fLast;
};

// The table, and the row that says for which ΔH/R its MKT terms are made.
extern const char* const kDailyTables[];
// ΔH/R (K) of the stored MKT terms; false (and why) for an archive that
// init has not brought up to date.
bool DailyActivation(TArchiveDb& db, double& activation, QString* error = nullptr);
// Makes a site's rows (siteId 0: every site's) anew from its readings, in the
// caller's transaction: after an upgrade, or when a site's zone changed.
bool RebuildDailySums(TArchiveDb& db, int siteId, QString* error = nullptr);
