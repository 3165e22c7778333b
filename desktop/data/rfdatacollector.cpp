/*
 * Reads data files into a store and a collection of per-minute sample lists, then walks that
 * collection slot by slot and judges the samples of the current slot. ReadFiles checks files on
 * pool threads but merges them in list order; Merge records votes, serials and the first scan
 * time, and marks the collection unpublished. Publish rebuilds the collection's minutes from the
 * store and resets the walk, so First must follow any read before Next or CurrentList. During a
 * walk, fIndex is the last list at or before the slot, and fGap says whether CurrentList hands out
 * the gap list instead.
 */
#include "desktop/data/rfdatacollector.h"

#include <cmath>
#include <deque>
#include <vector>

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "common/sondelsettings.h"
#include "desktop/data/datafilename.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatafetcher.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/rfprogress.h"
#include "desktop/data/samplebuffer.h"
#include "desktop/data/serialtext.h"
#include "nvlib/nvutils.h"

namespace {
constexpr double kOneMs = 1.0 / 86400000.0;

// TDateTime counts days, so one millisecond is 1/86400000 of a day; times this close count as one.
bool Same(TDateTime a, TDateTime b) { return std::fabs(a - b) < kOneMs; }
bool Earlier(TDateTime a, TDateTime b) { return a < b && !Same(a, b); }
bool Later(TDateTime a, TDateTime b) { return a > b && !Same(a, b); }

// Takes the text after the last "/" or "\": cut is -1 without either, and mid(0) keeps the whole
// name.
QString FilePart(const QString& name) {
  const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return name.mid(cut + 1);
}

}  // namespace

// Indexed by sensor type code; unlisted codes 0.
const uint8_t kExpectedSize1[128] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 0, 0, 0, 0, 0, 2, 4, 0,
                                     0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4,
                                     0, 0, 6, 8, 0, 0, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 8};
const uint8_t kExpectedSize2[128] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 0, 0, 0, 0, 0, 2, 4, 0,
                                     0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4,
                                     0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 8};

TRfDataCollector::TRfDataCollector()
    : fCollection(std::make_unique<TSondelSampleListCollection>()), fGapList(std::make_unique<TSondelSampleList>()) {}

// TTempFileList deletes the downloads. The read-ahead stops before the
// scans it reads go.
TRfDataCollector::~TRfDataCollector() { fCollection->StopReadAhead(); }

// Worked example: "dir/abc_R1.dat" gives "R1"; with no underscore, "R1.dat" also gives "R1"; a
// name with no dot after that point gives an empty string.
QString TRfDataCollector::ReceiverFromFileName(const QString& path) {
  const QString name = FilePart(path);
  const int underscore = name.indexOf(QLatin1Char('_'));
  const int from = underscore < 0 ? 0 : underscore + 1;
  const int dot = name.indexOf(QLatin1Char('.'), from);
  return dot < 0 ? QString() : name.mid(from, dot - from);
}

// The other overload sorts its list in place, so the caller's constant list is copied first.
int TRfDataCollector::ReadFiles(const QStringList& files) {
  QStringList copy = files;
  return ReadFiles(copy);
}

int TRfDataCollector::ReadFiles(QStringList& files) {
  fWidth = 0;
  files.sort(Qt::CaseInsensitive);
  TRfDataFetcher* fetcher = fFetcher ? fFetcher : gDataFetcher();
  // Bytes are kept in each reading only when an observer will look at them.
  const bool keepBytes = bool(fFileObserver);
  // Files are checked on the pool's threads a few ahead of the one taken
  // in; they are taken in list order, so every result is the sequential one.
  constexpr size_t kAhead = 4;
  std::deque<QFuture<TFileReading>> pending;
  // On any exit, including a throw from Merge, its destructor waits for every started read and
  // publishes, so the files merged before the failure stay visible.
  struct TFinish {
    TRfDataCollector& c;
    std::deque<QFuture<TFileReading>>& pending;
    ~TFinish() {
      for (auto& f : pending) f.waitForFinished();  // nothing outlives the read
      c.Publish();
    }
  } finish{*this, pending};
  int total = 0;
  // Pool reads pass layout -1. A file without its own layout is read again here with fLayout,
  // which only the files merged before it can set; that is why readings are taken in list order.
  auto takeOldest = [&] {
    TFileReading reading = pending.front().result();
    pending.pop_front();
    if (reading.needsLayout) reading = ReadDataFile(reading.path, nullptr, fLayout, keepBytes);
    total += Merge(reading, ReceiverFromFileName(reading.path), nullptr);
  };
  for (qsizetype k = 0; k < files.size(); ++k) {
    TRfWaitCursor wait;
    const QString& entry = files[k];
    QString path = FindLocalDataFile(entry);
    if (path.isEmpty()) {
      if (fProgress)
        fProgress->SetCaption(QStringLiteral("Copying data file ") + FilePart(entry) + QStringLiteral(" from ") +
                              (gSondelSettings ? gSondelSettings->ServiceIP() : QString()));
      // The download is listed in fTempFiles even when it is not a file, so the destructor's
      // cleanup still covers it.
      QString local;
      fetcher->FetchDataFile(entry, local);
      if (!local.isEmpty()) {
        fTempFiles.Add(local);
        if (QFileInfo(local).isFile()) path = local;
      }
    }
    if (!path.isEmpty()) {  // else the service could not deliver it
      if (fProgress) fProgress->SetCaption(QStringLiteral("Reading data from ") + FilePart(entry));
      // path is captured by value: the worker may still run after this iteration's path is gone.
      pending.push_back(QtConcurrent::run([path, keepBytes] { return ReadDataFile(path, nullptr, -1, keepBytes); }));
    }
    while (pending.size() > kAhead || (!pending.empty() && pending.front().isFinished())) takeOldest();
    if (k == files.size() - 1)
      while (!pending.empty()) takeOldest();  // still under this entry's hourglass
  }
  // On this path TFinish's own Publish then returns at once, because fPublished is already true.
  Publish();
  fWidth = fPublishedWidth;
  return total;
}

int TRfDataCollector::ReadFile(const QString& path) {
  // Read on the calling thread with the current fLayout, so no second read is needed.
  TFileReading reading = ReadDataFile(path, nullptr, fLayout, bool(fFileObserver));
  const int count = Merge(reading, ReceiverFromFileName(path), nullptr);
  Publish();
  return count;
}

int TRfDataCollector::ReadFileData(const QString& name, const QByteArray& data) {
  TFileReading reading = ReadDataFile(name, &data, fLayout, bool(fFileObserver));
  const int count = Merge(reading, ReceiverFromFileName(name), &data);
  Publish();
  return count;
}

int TRfDataCollector::Merge(TFileReading& r, const QString& receiver, const QByteArray* data) {
  // An unopened file throws before any state changes; the files merged earlier stay.
  if (!r.opened) throw EFOpenError(r.openError);
  if (fFileObserver) {
    // The observer sees the reading with its bytes; they are then dropped, so the store does not
    // hold a second copy.
    fFileObserver(r);
    r.bytes = QByteArray();
  }
  if (r.empty) {
    gNotifier()->ShowMessage(ERfEmptyFile().Message(), TMsgIcon::Error, 0);
    return 0;
  }
  if (r.layoutFromHeader) fLayout = r.layout;
  const int channels = LayoutChannelCount(r.layout);
  // A layout with no channels yields zero scans and leaves fWidth unchanged.
  if (channels == 0) return 0;
  fWidth = channels;
  if (fProgress) {
    fProgress->SetMin(0);
    fProgress->SetMax(r.headerScanCount);
    fProgress->SetPosition(0);
  }
  for (const TFileReading::TVotes& v : r.votes) {
    TFuzzyValueByte& vote = fAttributes.FindOrAdd(v.serial, receiver)->PortClass;
    for (size_t bin = 0; bin < v.counts.size(); ++bin)
      if (v.counts[bin]) vote.AddVotes(uint8_t(bin << 4), v.counts[bin]);
  }
  TSerialList& serials = fCollection->SerialList();
  for (const auto& set : r.serialSets)
    for (int32_t serial : set) serials.Add(serial);
  for (const TScanRef& s : r.scans)
    if (fFirstTime == 0 || fFirstTime > s.time) fFirstTime = s.time;
  const int count = int(r.scans.size());
  // Read-ahead is stopped before the store changes under the lists it reads.
  fCollection->StopReadAhead();
  fStore.Add(r, data);
  fPublished = false;
  if (fProgress) fProgress->SetPosition(count);
  return count;
}

void TRfDataCollector::Publish() {
  if (fPublished) return;
  fCollection->StopReadAhead();
  // Also resets fCurrent and fIndex: lists taken before this call may no longer match the
  // collection, so a walk must restart with First.
  fCollection->SetScanMinutes(fStore.Minutes(fPublishedWidth), &fStore);
  fPublished = true;
  fCurrent = nullptr;
  fIndex = -1;
  const int n = fCollection->Count();
  if (n > 0) fLastTime = StripSeconds(fCollection->ListTime(n - 1));
}

void TRfDataCollector::SetGap(bool gap) {
  fGap = gap;
  // In a gap the gap list carries the slot's time, so a caller reading CurrentList sees the right
  // minute.
  if (gap) fGapList->ListTime = fSlotTime;
}

void TRfDataCollector::SetCurrent(int index) {
  fCurrent = fCollection->GetList(index);
  SetGap(false);
}

bool TRfDataCollector::First() {
  Publish();
  const int n = fCollection->Count();
  if (n == 0) return false;
  // Hour and minute of the window's ends: set ones replace the data's.
  const int keep = fTimesOfDay ? -1 : 0;
  auto place = [keep](TDateTime t, int hour, int minute) {
    if (hour != keep) t = ReplaceHour(hour, t);
    if (minute != keep) t = ReplaceMinute(minute, t);
    return t;
  };
  // A window start set by the caller, or by an earlier First, is kept; only 0 is filled from the
  // data.
  if (fWindowStart == 0) fWindowStart = place(fCollection->ListTime(0), fStartHour, fStartMinute);
  fSlotTime = fWindowStart;
  // Taken from the data, the end is the last slot included: the window
  // closes one minute after it, so the last scan is walked too.
  if (fWindowEnd == 0) fWindowEnd = MinutesToDateTime(1, place(fCollection->ListTime(n - 1), fEndHour, fEndMinute));
  // A window of less than a millisecond has no slots.
  if (Same(fWindowEnd, fWindowStart)) return false;
  fGapList->ListTime = fSlotTime;
  // Data that starts after the window opens gives leading gap slots, with no list current.
  if (Later(fFirstTime, fWindowStart)) {
    fIndex = -1;
    fCurrent = nullptr;
    SetGap(true);
  } else if (Earlier(fFirstTime, fWindowStart)) {
    int i = 0;
    while (i < n && Earlier(fCollection->ListTime(i), fWindowStart)) ++i;
    if (i >= n) return false;  // the window lies after the data
    fIndex = i;
    SetCurrent(i);
  } else {
    fIndex = 0;
    SetCurrent(0);
  }
  return true;
}

bool TRfDataCollector::Next() {
  if (Step()) return true;
  // The walk is over: the stretches of files it read and the lists read
  // ahead are given back (a month's chart keeps tens of megabytes else).
  fCollection->ReleaseReadAhead();
  fStore.ReleaseReaders();
  return false;
}

bool TRfDataCollector::Step() {
  const int n = fCollection->Count();
  // An interval of 0 or 1 steps one minute.
  fSlotTime = MinutesToDateTime(fInterval > 1 ? fInterval : 1, fSlotTime);
  if (fInterval > 1) {
    // With an interval, lists that fall inside the skipped minutes are passed over. fIndex ends on
    // the list just before the first one at or after the slot, so the checks below find that list
    // at fIndex + 1.
    int j = std::max(fIndex + 1, 0);
    while (j < n && Earlier(fCollection->ListTime(j), fSlotTime)) ++j;
    if (j >= n) return false;  // the walk ends with the last scan
    fIndex = j - 1;
  }
  // Slots before the first scan are gaps.
  if (Later(fFirstTime, fSlotTime)) {
    SetGap(true);
    return true;
  }
  if (fIndex + 1 < n) {
    const TDateTime next = fCollection->ListTime(fIndex + 1);
    if (Later(next, fSlotTime)) {
      SetGap(true);
    } else if (Same(next, fSlotTime)) {
      SetCurrent(fIndex + 1);  // the index stays, so the next step starts from this list
    } else {
      while (fIndex + 1 < n && Earlier(fCollection->ListTime(fIndex + 1), fSlotTime)) ++fIndex;
      if (fIndex + 1 < n && Same(fCollection->ListTime(fIndex + 1), fSlotTime))
        SetCurrent(fIndex + 1);
      else
        SetGap(true);
    }
    // The slot that reaches the window end is not part of the walk.
    return Later(fWindowEnd, fSlotTime);
  }
  // Past the last list, gap slots continue until the window end.
  if (Later(fWindowEnd, fSlotTime)) {
    SetGap(true);
    return true;
  }
  return false;
}

void TRfDataCollector::SetWindowTimes(int startHour, int startMinute, int endHour, int endMinute) {
  // From here on, -1 in a field keeps the data's value and 0 means midnight or the full hour.
  fTimesOfDay = true;
  fStartHour = startHour;
  fStartMinute = startMinute;
  fEndHour = endHour;
  fEndMinute = endMinute;
}

void TRfDataCollector::KeepUnsetTimes() {
  if (!fTimesOfDay) return;
  fTimesOfDay = false;
  // Under the fields' own rule 0 keeps, so a -1 left by SetWindowTimes becomes 0 and keeps the
  // data's value.
  for (int* v : {&fStartHour, &fStartMinute, &fEndHour, &fEndMinute})
    if (*v < 0) *v = 0;
}

bool TRfDataCollector::Last() {
  Publish();
  const int n = fCollection->Count();
  if (n == 0) return false;
  // fCurrent and the slot stay as they were.
  fIndex = n - 1;
  return true;
}

TSondelSampleList* TRfDataCollector::CurrentList() const {
  if (fGap || !fCurrent) return fGapList.get();
  return fCurrent;
}

// CurrentList is never null, so only the sample itself can be missing.
const TSondelSample* TRfDataCollector::Sample(int i) const { return CurrentList()->GetSample(i); }

bool TRfDataCollector::HasLiveReading(int i) const {
  const TSondelSample* s = Sample(i);
  return s && HasLiveReading(s->THData);
}

bool TRfDataCollector::HasDominantPort(int i) const {
  const TSondelSample* s = Sample(i);
  return s && HasDominantPort(s->THData);
}

bool TRfDataCollector::HasExpectedSize(int i) const {
  const TSondelSample* s = Sample(i);
  return s && HasExpectedSize(s->THData);
}

bool TRfDataCollector::InRange(int i, int channel) const {
  const TSondelSample* s = Sample(i);
  return s && InRange(s->THData, channel);
}

bool TRfDataCollector::IsValid(int i, int channel) const { return IsLiveSample(i) && IsValidChannel(i, channel); }

bool TRfDataCollector::IsValidChannel(int i, int channel) const {
  const TSondelSample* s = Sample(i);
  // With no sample, noise and signal still count as valid, and every other channel does not.
  return s ? IsValidChannel(s->THData, channel) : channel == csNoise || channel == csSignal;
}

bool TRfDataCollector::HasLiveReading(const TTHData& d) {
  return (d.serialNumber > 0 && gBiz->HasReading(d.LEDstate)) || d.serialNumber == kAlwaysLiveSerial;
}

bool TRfDataCollector::HasExpectedSize(const TTHData& d) {
  const uint8_t port = d.Port;
  // Ports of 128 and up lie outside both tables.
  if (port >= 128) return false;
  return d.size == kExpectedSize1[port] || d.size == kExpectedSize2[port];
}

bool TRfDataCollector::InRange(const TTHData& d, int channel) {
  // For csAny on a sensor with both values, the humidity verdict overwrites the temperature one. A
  // port with neither value gives false.
  bool result = false;
  bool temperatureOut = false, humidityOut = false;
  if (gBiz->HasTemperature(d.Port)) {
    temperatureOut = !gBiz->IsTemperatureValid(d.Port, d.Temperature);
    if (channel == csAny || channel == csTemperature) result = !temperatureOut;
  }
  if (gBiz->IsTempHumidity(d.Port)) {
    humidityOut = !gBiz->IsHumidityValid(d.Port, d.relativeHumidity);
    if (channel == csAny || channel == csHumidity) result = !humidityOut;
  }
  // Out of range, with no value that says which: the whole reading is.
  if (d.LEDstate == tmsInvalidData && !temperatureOut && !humidityOut) return false;
  return result;
}

bool TRfDataCollector::IsOutOfRange(const TTHData& d, int channel) {
  // Only readings whose state says out of range can count, and only for a channel that the port
  // carries.
  if (d.LEDstate != tmsInvalidData) return false;
  const bool has = (channel == csAny && (gBiz->HasTemperature(d.Port) || gBiz->IsTempHumidity(d.Port))) ||
                   (channel == csTemperature && gBiz->HasTemperature(d.Port)) ||
                   (channel == csHumidity && gBiz->IsTempHumidity(d.Port));
  return has && !InRange(d, channel);
}

bool TRfDataCollector::IsValidChannel(const TTHData& d, int channel) {
  switch (channel) {
    case csAny:
    case csTemperature:
    case csHumidity:
      return InRange(d, channel);
    case csNoise:
    case csSignal:
      return true;
    default:  // magnitude, phase and unknown selectors
      return false;
  }
}
