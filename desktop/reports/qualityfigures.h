#pragma once
// Figures reviewers of cold chains ask for beyond the monthly statistics:
// the mean kinetic temperature (MKT) of each transmitter per month and per
// day, and per day the completeness of its readings against the scans the
// logging interval expects.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "desktop/data/slotcache.h"
#include "desktop/data/thdata.h"

class TRfDataCollector;

struct TQualitySettings {
  double ActivationOverR = 10000;  // ΔH/R in kelvin (83.144 kJ/mol)
  int IntervalMinutes = 1;         // the logging interval: scans expected per day = 1440 / it
};

// Sums that make an MKT: Σ exp(−ΔH/(R·T)) over temperatures in kelvin.
struct TMktSum {
  long double Sum = 0;
  int Count = 0;
  void Add(double celsius, double activationOverR) { AddTerm(Term(celsius, activationOverR)); }
  // exp(−ΔH/(R·T)) of one reading: a walk that adds it to the day and the
  // month computes it once. In double precision, as the archive's SQL does.
  static double Term(double celsius, double activationOverR);
  void AddTerm(double term) {
    Sum += term;
    ++Count;
  }
  // In °C; 0 when nothing was added.
  double Value(double activationOverR) const;
};

// The MKT of a series of temperatures in °C.
double MeanKineticTemperature(const double* celsius, int count, double activationOverR = 10000);

struct TTransmitterQuality {
  QString Name;
  std::map<int, TMktSum> Mkt;  // day of the month, 0 the month
  std::map<int, int> Valid;    // day of the month: scans with a valid reading
};

struct TQualityFigures {
  TQualitySettings Settings;
  std::map<int32_t, TTransmitterQuality> Transmitters;  // by serial number

  // Percentage of the expected scans of a day that brought a valid reading.
  double Completeness(int validScans) const;
  // Walks the collector as the statistics do: MKT from the readings valid as
  // temperatures, completeness from those valid at all; temperature sensors
  // only.
  void Collect(TRfDataCollector& collector);
  // The same for the collector's current slot: for a walk that does more.
  void AddSlot(const TRfDataCollector& collector);
  // One sample of a slot of that day that IsLiveSample passed, with its
  // InRange for csAny and csTemperature; position is its place in the slot
  // (slots list their transmitters in the same order, which spares a lookup).
  void AddLiveSample(int day, const TTHData& rec, bool valid, bool validTemperature, int position);

 private:
  // A transmitter's figures and the sums of the day being walked: a month
  // has hundreds of samples per transmitter and day.
  struct TCursor {
    TTransmitterQuality* quality = nullptr;
    TMktSum* monthMkt = nullptr;
    bool named = false;
    int day = -1;
    TMktSum* dayMkt = nullptr;
    int* dayValid = nullptr;
    uint8_t name[21] = {};
  };
  // Point into this object's own maps: a copy starts without them.
  struct TCursors : std::unordered_map<int32_t, TCursor> {
    TCursors() = default;
    TCursors(const TCursors&) : std::unordered_map<int32_t, TCursor>() {}
    TCursors& operator=(const TCursors&) {
      clear();
      byPosition.Clear();
      return *this;
    }
    TSlotCache<TCursor*> byPosition;  // by a slot's sample there
  };
  TCursors fCursors;
  // MKT terms of recent temperatures. Sensors report in steps of a tenth of
  // a degree or so, so a month repeats a few hundred temperatures millions
  // of times; each term is the same exp() of the same value as before.
  struct TMktTerms {
    double Term(double celsius, double activationOverR);

   private:
    struct TEntry {
      uint64_t bits = ~uint64_t(0);  // of the temperature; a NaN's, whose term is a NaN too
      double term = std::numeric_limits<double>::quiet_NaN();
    };
    double fActivation = 0;
    std::array<TEntry, 1024> fEntries{};
  };
  TMktTerms fMktTerms;
};

// The statistics JSON with a "quality" object added beside "sections":
// {"unit":"C","activation_over_r":…,"interval_minutes":…,"transmitters":[{"serial":…,"name":…,
//  "mkt":{"0":…,"1":…},"completeness":{"1":…}}]}
QByteArray AddQualityToStatsJson(const QByteArray& statsJson, const TQualityFigures& figures);
