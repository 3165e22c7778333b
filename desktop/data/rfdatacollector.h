#pragma once
// Reads data files into one time-ordered collection of sample lists (one per
// scan minute) and walks it in time slots between a window start and end.

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplelist.h"
#include "desktop/data/scanstore.h"
#include "desktop/data/transmitterattributes.h"
#include "nvlib/nvtempfiles.h"
#include "platform/daynumber.h"

class TRfDataFetcher;
class TRfProgress;

// Sizes a reading of each sensor type code may carry (HasExpectedSize).
extern const uint8_t kExpectedSize1[128];
extern const uint8_t kExpectedSize2[128];

// What IsValid judges a sample for; the chart channels use the same numbers.
enum TChannelSelector : int {
  csAny = 0,  // temperature, or humidity for a temperature/humidity sensor
  csTemperature = 1,
  csHumidity = 2,
  csMagnitude = 3,  // nothing fills it: never valid
  csPhase = 4,      // nothing fills it: never valid
  csNoise = 5,
  csSignal = 6,
};

// Readings of this serial count as live whatever state they carry: the
// sensor rules have always made this one serial an exception, and data
// files logged under those rules are judged by them.
inline constexpr int32_t kAlwaysLiveSerial = 597;

class TRfDataCollector {
 public:
  TRfDataCollector();
  ~TRfDataCollector();  // deletes the downloaded files
  TRfDataCollector(const TRfDataCollector&) = delete;
  TRfDataCollector& operator=(const TRfDataCollector&) = delete;

  // Reads every file of the list (sorted first, in text order) and returns
  // the number of scans. Names are found as given, then under the settings'
  // DataPath, then fetched from the logging service. A file that cannot be
  // opened throws EFOpenError; files read before it stay. The scans of
  // different files are checked on all cores; everything else happens in
  // the order of the list.
  int ReadFiles(QStringList& files);
  int ReadFiles(const QStringList& files);
  // Reads one data file; the number of scans read from it.
  int ReadFile(const QString& path);
  // The same for the bytes of a data file already in memory; name gives the
  // receiver name.
  int ReadFileData(const QString& name, const QByteArray& data);

  bool First();
  bool Next();
  bool Last();  // moves only the index
  // The current slot's list: the gap list for a gap (never null).
  TSondelSampleList* CurrentList() const;
  bool IsGap() const { return fGap; }
  bool IsAtFirst() const { return fIndex == 0; }
  bool IsAtLast() const { return fCollection->Count() == 0 || fIndex == fCollection->Count() - 1; }

  // channel: a TChannelSelector.
  bool IsValid(int i, int channel) const;
  // What IsValid asks of every channel: a live reading of the transmitter's
  // dominant type and expected size, outside a gap. A walk that judges
  // several channels of a sample asks it once and then InRange.
  bool IsLiveSample(int i) const { return !fGap && HasLiveReading(i) && HasDominantPort(i) && HasExpectedSize(i); }
  bool HasLiveReading(int i) const;
  bool HasDominantPort(int i) const;
  bool HasExpectedSize(int i) const;
  bool InRange(int i, int channel) const;
  // IsValid for a sample that IsLiveSample has passed.
  bool IsValidChannel(int i, int channel) const;
  // The same judgements on the record of a sample of the current slot, for
  // a walk that holds the sample already (millions of them in a month).
  bool IsLiveSample(const TTHData& d) const {
    return !fGap && HasLiveReading(d) && HasDominantPort(d) && HasExpectedSize(d);
  }
  // The same with the transmitter's attributes (TransmitterAttributes().Find
  // of its serial, null when none) looked up by a walk that keeps them.
  bool IsLiveSample(const TTHData& d, const TTransmitterAttributes* a) const {
    return !fGap && HasLiveReading(d) && HasDominantPort(d, a) && HasExpectedSize(d);
  }
  static bool HasLiveReading(const TTHData& d);
  bool HasDominantPort(const TTHData& d) const { return HasDominantPort(d, fAttributes.Find(d.serialNumber)); }
  static bool HasDominantPort(const TTHData& d, const TTransmitterAttributes* a) {
    return a && (d.Port & a->PortClass.Mask()) == a->PortClass.MostFrequent();
  }
  static bool HasExpectedSize(const TTHData& d);
  // The channel's value within its sensor's range. A reading out of range
  // (state 7, tmsInvalidData) keeps the value it came with: its channels
  // whose values fail their range are not in range, and all of them when
  // none does (the state alone says the reading is out of range).
  static bool InRange(const TTHData& d, int channel);
  // A reading out of range for the channel (state 7 and not InRange): kept
  // in the data, counted, never taken as a value.
  static bool IsOutOfRange(const TTHData& d, int channel);
  static bool IsValidChannel(const TTHData& d, int channel);

  TSondelSampleListCollection* Collection() const { return fCollection.get(); }
  TSondelSampleList* GapList() const { return fGapList.get(); }
  TTransmitterAttributeList& TransmitterAttributes() { return fAttributes; }
  const TTransmitterAttributeList& TransmitterAttributes() const { return fAttributes; }
  TTempFileList& TempFiles() { return fTempFiles; }
  int Width() const { return fWidth; }
  int Index() const { return fIndex; }

  void SetWindowStart(TDateTime v) { fWindowStart = v; }
  TDateTime WindowEnd() const { return fWindowEnd; }
  void SetWindowEnd(TDateTime v) { fWindowEnd = v; }
  TDateTime FirstTime() const { return fFirstTime; }
  TDateTime LastTime() const { return fLastTime; }
  TDateTime SlotTime() const { return fSlotTime; }
  int Interval() const { return fInterval; }
  void SetInterval(int v) { fInterval = v; }
  int StartHour() const { return fStartHour; }
  void SetStartHour(int v) {
    KeepUnsetTimes();
    fStartHour = v;
  }
  int StartMinute() const { return fStartMinute; }
  void SetStartMinute(int v) {
    KeepUnsetTimes();
    fStartMinute = v;
  }
  int EndHour() const { return fEndHour; }
  void SetEndHour(int v) {
    KeepUnsetTimes();
    fEndHour = v;
  }
  int EndMinute() const { return fEndMinute; }
  void SetEndMinute(int v) {
    KeepUnsetTimes();
    fEndMinute = v;
  }
  // The window by times of day, as the tools and the data selector give it:
  // from startHour:startMinute on the day of the first scan up to and
  // including endHour:endMinute on the day of the last scan (with an
  // interval, the last slot at or before it). A part given as -1 is the
  // first or last scan's own; 0 is midnight or the full hour. Takes the
  // place of StartHour..EndMinute, whose 0 means "keep".
  void SetWindowTimes(int startHour, int startMinute, int endHour, int endMinute);
  TRfProgress* Progress() const { return fProgress; }
  void SetProgress(TRfProgress* progress) { fProgress = progress; }
  // The service fetcher for names not found locally (default gDataFetcher()).
  void SetFetcher(TRfDataFetcher* fetcher) { fFetcher = fetcher; }

  // ReceiverFromFileName of datafilename.h.
  static QString ReceiverFromFileName(const QString& path);

  // Called with what reading each file gave (its path, its bytes, the damage
  // met), in reading order: the report's digest of its data files and its
  // account of damaged ones come from the one read.
  using TFileObserver = std::function<void(const TFileReading& reading)>;
  void SetFileObserver(TFileObserver observer) { fFileObserver = std::move(observer); }

 private:
  const TSondelSample* Sample(int i) const;
  // Takes in what one file gave; the number of its scans.
  int Merge(TFileReading& reading, const QString& receiver, const QByteArray* data);
  // Makes the collection show every scan read so far.
  void Publish();
  void SetCurrent(int index);
  bool Step();  // Next without giving back the walk's buffers at the end
  // Back to the fields' own rule (0 keeps) after SetWindowTimes.
  void KeepUnsetTimes();
  void SetGap(bool gap);

  std::unique_ptr<TSondelSampleListCollection> fCollection;
  int fWidth = 0;
  TRfScanStore fStore;
  uint8_t fLayout = 0;  // the last layout a header set: for files without one
  bool fPublished = true;
  int fPublishedWidth = 0;
  TFileObserver fFileObserver;
  std::unique_ptr<TSondelSampleList> fGapList;
  TSondelSampleList* fCurrent = nullptr;
  TTransmitterAttributeList fAttributes;
  TRfProgress* fProgress = nullptr;
  TRfDataFetcher* fFetcher = nullptr;
  TDateTime fWindowStart = 0, fWindowEnd = 0, fFirstTime = 0, fLastTime = 0, fSlotTime = 0;
  int fIndex = -1;
  int fInterval = 0;
  int fStartHour = 0, fStartMinute = 0, fEndHour = 0, fEndMinute = 0;
  bool fTimesOfDay = false;  // SetWindowTimes: -1 keeps, 0 is a time
  bool fGap = false;
  TTempFileList fTempFiles;
};
