#include "desktop/data/rfdatacollector.h"

#include <cmath>
#include <vector>

#include <QFileInfo>

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatafetcher.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/rfprogress.h"
#include "desktop/data/samplebuffer.h"
#include "desktop/data/serialtext.h"
#include "nvlib/nvutils.h"
#include "platform/datapath.h"

namespace {
constexpr double kOneMs = 1.0 / 86400000.0;

bool Same(TDateTime a, TDateTime b) { return std::fabs(a - b) < kOneMs; }
bool Earlier(TDateTime a, TDateTime b) { return a < b && !Same(a, b); }
bool Later(TDateTime a, TDateTime b) { return a > b && !Same(a, b); }

// Day numbers of 0001-01-01 and 10000-01-01: the calendar a minute key can
// name. A scan time outside it (or not a number) cannot be placed in time.
constexpr double kFirstDay = -693593.0;
constexpr double kPastLastDay = 2958466.0;
bool IsUsableTime(TDateTime t) { return std::isfinite(t) && t >= kFirstDay && t < kPastLastDay; }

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

TRfDataCollector::~TRfDataCollector() = default;  // TTempFileList deletes the downloads

QString TRfDataCollector::ReceiverFromFileName(const QString& path) {
  const QString name = FilePart(path);
  const int underscore = name.indexOf(QLatin1Char('_'));
  const int from = underscore < 0 ? 0 : underscore + 1;
  const int dot = name.indexOf(QLatin1Char('.'), from);
  return dot < 0 ? QString() : name.mid(from, dot - from);
}

int TRfDataCollector::ReadFiles(const QStringList& files) {
  QStringList copy = files;
  return ReadFiles(copy);
}

int TRfDataCollector::ReadFiles(QStringList& files) {
  fWidth = 0;
  files.sort(Qt::CaseInsensitive);
  TRfDataFetcher* fetcher = fFetcher ? fFetcher : gDataFetcher();
  int total = 0;
  for (const QString& entry : files) {
    TRfWaitCursor wait;
    QString path;
    const QString direct = ResolveDataPath(entry);
    if (!direct.isEmpty() && QFileInfo(direct).isFile()) path = direct;
    if (path.isEmpty() && gSondelSettings) {
      const QString dataPath = gSondelSettings->DataPath();
      if (!dataPath.isEmpty()) {
        const QString under = ResolveDataPath(dataPath + QLatin1Char('/') + entry);
        if (!under.isEmpty() && QFileInfo(under).isFile()) path = under;
      }
    }
    if (path.isEmpty()) {
      if (fProgress)
        fProgress->SetCaption(QStringLiteral("Copying data file ") + FilePart(entry) + QStringLiteral(" from ") +
                              (gSondelSettings ? gSondelSettings->ServiceIP() : QString()));
      QString local;
      fetcher->FetchDataFile(entry, local);
      if (!local.isEmpty()) {
        fTempFiles.Add(local);
        if (QFileInfo(local).isFile()) path = local;
      }
    }
    if (path.isEmpty()) continue;  // the service could not deliver it
    if (fProgress) fProgress->SetCaption(QStringLiteral("Reading data from ") + FilePart(entry));
    total += ReadFile(path);
  }
  int width = 0;
  for (int i = 0; i < fCollection->Count(); ++i) {
    TSondelSampleList* list = fCollection->GetList(i);
    width = std::max(width, list->Count());
    list->ShrinkToFit();
  }
  fWidth = width;
  return total;
}

int TRfDataCollector::ReadFile(const QString& path) {
  const QString receiver = ReceiverFromFileName(path);
  try {
    fStream.Open(path);
  } catch (const ERfEmptyFile& e) {
    gNotifier()->ShowMessage(e.Message(), TMsgIcon::Error, 0);
    return 0;
  }
  return ReadOpenStream(receiver);
}

int TRfDataCollector::ReadFileData(const QString& name, const QByteArray& data) {
  const QString receiver = ReceiverFromFileName(name);
  try {
    fStream.OpenData(data);
  } catch (const ERfEmptyFile& e) {
    gNotifier()->ShowMessage(e.Message(), TMsgIcon::Error, 0);
    return 0;
  }
  return ReadOpenStream(receiver);
}

int TRfDataCollector::ReadOpenStream(const QString& receiver) {
  struct TCloser {
    TRFDataStream& s;
    ~TCloser() { s.Close(); }
  } closer{fStream};

  std::unique_ptr<TSondelSampleBuffer> buffer;
  switch (fStream.ChannelLayout()) {
    case 1:
    case 3:
      buffer = std::make_unique<TSondelSampleBufferSingle>();
      fWidth = 8;
      break;
    case 2:
    case 4:
      buffer = std::make_unique<TSondelSampleBufferMulti>();
      fWidth = 32;
      break;
    default:
      return 0;
  }
  if (fProgress) {
    fProgress->SetMin(0);
    fProgress->SetMax(fStream.ScanCount());
    fProgress->SetPosition(0);
  }

  const int channels = buffer->ChannelCount();
  // Per channel, the attributes of the serial it held in the last scan: the
  // same transmitter usually stays on its channel for the whole file.
  std::vector<std::pair<int32_t, TTransmitterAttributes*>> votes(size_t(channels) + 1, {0, nullptr});
  TDateTime lastMinute = NAN;
  TSondelSampleList* list = nullptr;
  int count = 0;
  while (fStream.ReadScan(*buffer)) {
    const TDateTime raw = buffer->GetTime();
    if (!IsUsableTime(raw)) continue;  // cannot be placed in time
    const TDateTime t = StripSeconds(raw);
    if (fFirstTime == 0 || fFirstTime > t) fFirstTime = t;
    buffer->SetTime(t);
    buffer->Validate();
    if (!list || t != lastMinute) {
      bool added = false;
      list = fCollection->FindOrAdd(TSondelSampleListCollection::MinuteKey(t), &added);
      if (added) list->Reserve(channels);
      lastMinute = t;
    }
    list->ListTime = t;
    buffer->AddToList(*fCollection, *list);
    for (int i = 1; i <= channels; ++i) {
      const TTHData* rec = buffer->Channel(i);
      if (rec->serialNumber == 0) continue;
      auto& cached = votes[size_t(i)];
      if (!cached.second || cached.first != rec->serialNumber)
        cached = {rec->serialNumber, fAttributes.FindOrAdd(rec->serialNumber, receiver)};
      cached.second->PortClass.AddVote(rec->Port);
    }
    ++count;
    if (fProgress) fProgress->SetPosition(count);
  }
  if (fCollection->Count() > 0) {
    TSondelSampleList* last = fCollection->GetList(fCollection->Count() - 1);
    if (last) fLastTime = StripSeconds(last->ListTime);
  }
  return count;
}

void TRfDataCollector::SetGap(bool gap) {
  fGap = gap;
  if (gap) fGapList->ListTime = fSlotTime;
}

bool TRfDataCollector::First() {
  const int n = fCollection->Count();
  if (n == 0) return false;
  if (fWindowStart == 0) {
    TDateTime start = fCollection->GetList(0)->ListTime;
    if (fStartHour != 0) start = ReplaceHour(fStartHour, start);
    if (fStartMinute != 0) start = ReplaceMinute(fStartMinute, start);
    fWindowStart = start;
  }
  fSlotTime = fWindowStart;
  if (fWindowEnd == 0) {
    TDateTime end = fCollection->GetList(n - 1)->ListTime;
    if (fEndHour != 0) end = ReplaceHour(fEndHour, end);
    if (fEndMinute != 0) end = ReplaceMinute(fEndMinute, end);
    fWindowEnd = end;
  }
  if (Same(fWindowEnd, fWindowStart)) return false;
  fGapList->ListTime = fSlotTime;
  if (Later(fFirstTime, fWindowStart)) {
    fIndex = -1;
    fCurrent = nullptr;
    SetGap(true);
  } else if (Earlier(fFirstTime, fWindowStart)) {
    int i = 0;
    while (i < n && Earlier(fCollection->GetList(i)->ListTime, fWindowStart)) ++i;
    if (i >= n) return false;  // the window lies after the data
    fIndex = i;
    fCurrent = fCollection->GetList(i);
    SetGap(false);
  } else {
    fIndex = 0;
    fCurrent = fCollection->GetList(0);
    SetGap(false);
  }
  return true;
}

bool TRfDataCollector::Next() {
  const int n = fCollection->Count();
  fSlotTime = MinutesToDateTime(fInterval > 1 ? fInterval : 1, fSlotTime);
  if (fInterval > 1) {
    int j = std::max(fIndex + 1, 0);
    while (j < n && Earlier(fCollection->GetList(j)->ListTime, fSlotTime)) ++j;
    if (j >= n) return false;  // the walk ends with the last scan
    fIndex = j - 1;
  }
  if (Later(fFirstTime, fSlotTime)) {
    SetGap(true);
    return true;
  }
  if (fIndex + 1 < n) {
    TSondelSampleList* next = fCollection->GetList(fIndex + 1);
    if (Later(next->ListTime, fSlotTime)) {
      SetGap(true);
    } else if (Same(next->ListTime, fSlotTime)) {
      fCurrent = next;  // the index stays, so the next step starts from this list
      SetGap(false);
    } else {
      while (fIndex + 1 < n && Earlier(fCollection->GetList(fIndex + 1)->ListTime, fSlotTime)) ++fIndex;
      if (fIndex + 1 >= n) {
        SetGap(true);
      } else {
        next = fCollection->GetList(fIndex + 1);
        if (Same(next->ListTime, fSlotTime)) {
          fCurrent = next;
          SetGap(false);
        } else {
          SetGap(true);
        }
      }
    }
    return Later(fWindowEnd, fSlotTime);
  }
  if (Later(fWindowEnd, fSlotTime)) {
    SetGap(true);
    return true;
  }
  return false;
}

bool TRfDataCollector::Last() {
  const int n = fCollection->Count();
  if (n == 0) return false;
  fIndex = n - 1;
  return true;
}

TSondelSampleList* TRfDataCollector::CurrentList() const {
  if (fGap || !fCurrent) return fGapList.get();
  return fCurrent;
}

const TSondelSample* TRfDataCollector::Sample(int i) const { return CurrentList()->GetSample(i); }

bool TRfDataCollector::HasLiveReading(int i) const {
  const TSondelSample* s = Sample(i);
  if (!s) return false;
  const TTHData& d = s->THData;
  return (d.serialNumber > 0 && gBiz->HasReading(d.LEDstate)) || d.serialNumber == kAlwaysLiveSerial;
}

bool TRfDataCollector::HasDominantPort(int i) const {
  const TSondelSample* s = Sample(i);
  if (!s) return false;
  const TTransmitterAttributes* a = fAttributes.Find(s->THData.serialNumber);
  if (!a) return false;
  return (s->THData.Port & a->PortClass.Mask()) == a->PortClass.MostFrequent();
}

bool TRfDataCollector::HasExpectedSize(int i) const {
  const TSondelSample* s = Sample(i);
  if (!s) return false;
  const uint8_t port = s->THData.Port;
  if (port >= 128) return false;
  return s->THData.size == kExpectedSize1[port] || s->THData.size == kExpectedSize2[port];
}

bool TRfDataCollector::InRange(int i, int channel) const {
  const TSondelSample* s = Sample(i);
  if (!s) return false;
  const TTHData& d = s->THData;
  bool result = false;
  if ((channel == csAny || channel == csTemperature) && gBiz->HasTemperature(d.Port))
    result = gBiz->IsTemperatureValid(d.Port, d.Temperature);
  if ((channel == csAny || channel == csHumidity) && gBiz->IsTempHumidity(d.Port))
    result = gBiz->IsHumidityValid(d.Port, d.relativeHumidity);
  return result;
}

bool TRfDataCollector::IsValid(int i, int channel) const {
  if (fGap) return false;
  if (!HasLiveReading(i) || !HasDominantPort(i) || !HasExpectedSize(i)) return false;
  switch (channel) {
    case csAny:
    case csTemperature:
    case csHumidity:
      return InRange(i, channel);
    case csNoise:
    case csSignal:
      return true;
    default:  // magnitude, phase and unknown selectors
      return false;
  }
}
