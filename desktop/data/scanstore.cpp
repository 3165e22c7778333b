#include "desktop/data/scanstore.h"

#include <algorithm>
#include <cmath>

#include <QFile>

#include "desktop/data/samplebuffer.h"
#include "desktop/data/slotcache.h"
#include "nvlib/nvutils.h"

namespace {
// Day numbers of 0001-01-01 and 10000-01-01: the calendar a minute key can
// name. A scan time outside it (or not a number) cannot be placed in time.
constexpr double kFirstDay = -693593.0;
constexpr double kPastLastDay = 2958466.0;
bool IsUsableTime(TDateTime t) { return std::isfinite(t) && t >= kFirstDay && t < kPastLastDay; }
}  // namespace

TFileReading ReadDataFile(const QString& path, const QByteArray* data, int layout, bool keepBytes) {
  TFileReading r;
  r.path = path;
  // One stream per thread: its file buffer is reused from file to file
  // instead of fresh pages each time.
  thread_local TRFDataStream stream;
  struct TCloser {
    ~TCloser() { stream.Close(); }
  } closer;
  try {
    if (data)
      stream.OpenData(*data);
    else
      stream.Open(path);
  } catch (const ERfEmptyFile&) {
    r.opened = r.empty = true;
    return r;
  } catch (const ERfError& e) {
    r.openError = e.Message();
    return r;
  }
  r.opened = true;
  r.size = stream.Size();
  r.openErrorOffset = stream.ErrorOffset();
  r.hasHeader = stream.HasHeader();
  r.headerDamaged = stream.HasHeader() && stream.ErrorCode() != TRFDataStream::ecNone;
  r.intactEnd = stream.Position();
  if (keepBytes) r.bytes = stream.Bytes();
  r.headerScanCount = stream.HasHeader() ? stream.ScanCount() : 0;
  r.layoutFromHeader = stream.Header().LayoutRead;
  if (r.layoutFromHeader) {
    layout = stream.ChannelLayout();
  } else if (layout < 0) {
    r.needsLayout = true;
    return r;
  }
  r.layout = uint8_t(layout);
  // Scans are read a batch at a time, their checksums compared side by side,
  // into buffers this thread keeps from file to file.
  constexpr int kBatch = 32;
  thread_local std::unique_ptr<TSondelSampleBuffer> buffers[8][kBatch];  // by channel layout
  if (layout >= int(std::size(buffers))) return r;                       // no buffer for it
  TSondelSampleBuffer* batch[kBatch];
  for (int k = 0; k < kBatch; ++k) {
    std::unique_ptr<TSondelSampleBuffer>& buffer = buffers[layout][k];
    if (!buffer) buffer = NewSampleBuffer(layout);
    if (!buffer) return r;
    batch[k] = buffer.get();
  }
  TRFDataStream::TScanRead reads[kBatch];

  const int channels = batch[0]->ChannelCount();
  // Per channel, the serial it held in the last scan and where its votes
  // are: a transmitter usually keeps its channel for the whole file.
  TSlotCache<size_t> votesOf(size_t(channels) + 1);
  const auto votesIndex = [&r](int32_t serial) {
    size_t v = 0;
    while (v < r.votes.size() && r.votes[v].serial != serial) ++v;
    if (v == r.votes.size()) r.votes.push_back({serial, {}});
    return v;
  };
  std::vector<int32_t> set, serials, lastSerials;
  set.reserve(size_t(channels));
  uint32_t lastSet = UINT32_MAX;
  bool haveLast = false;
  TDateTime last = 0;
  for (;;) {
    const int64_t start = stream.Position();
    const int got = stream.ReadScans(batch, kBatch, reads);
    if (got == 0) {
      const uint8_t code = stream.ErrorCode();
      const int64_t rest = stream.Size() - start;
      if (code != TRFDataStream::ecNone || rest > 0)
        r.damage.push_back({code != TRFDataStream::ecNone ? stream.ErrorOffset() : start, rest, code, true, haveLast,
                            last, 0, stream.LostScans()});
      break;
    }
    r.intactEnd = reads[got - 1].end;
    for (int k = 0; k < got; ++k) {
      const TSondelSampleBuffer* buffer = batch[k];
      const TRFDataStream::TScanRead& read = reads[k];
      const TDateTime raw = buffer->GetTime();
      if (read.errorCode != TRFDataStream::ecNone)
        r.damage.push_back({read.errorOffset, 0, read.errorCode, false, haveLast, last, raw, read.lostScans,
                            read.start - read.errorOffset});
      haveLast = true;
      last = raw;
      ++r.intactScans;
      if (!IsUsableTime(raw)) continue;  // cannot be placed in time
      TScanRef s;
      s.offset = read.start;
      s.length = uint32_t(read.end - read.start);
      s.time = StripSeconds(raw);
      s.minuteKey = TSondelSampleListCollection::MinuteKey(s.time);
      s.checksumTag = read.checksumTag;
      serials.clear();
      for (int i = 1; i <= channels; ++i) {
        const TTHData* rec = buffer->Channel(i);
        if (rec->serialNumber == 0) continue;
        if (rec->serialNumber > 0) serials.push_back(rec->serialNumber);
        ++r.votes[votesOf.Get(size_t(i), rec->serialNumber, votesIndex)].counts[rec->Port >> 4];
      }
      // The channels mostly hold what they held in the last scan: then so
      // does the set, without sorting it again.
      if (lastSet == UINT32_MAX || serials != lastSerials) {
        set.assign(serials.begin(), serials.end());
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        // Files mostly hold one set of transmitters: look from the last one back.
        size_t id = r.serialSets.size();
        while (id > 0 && r.serialSets[id - 1] != set) --id;
        if (id == 0) {
          r.serialSets.push_back(set);
          id = r.serialSets.size();
        }
        lastSet = uint32_t(id - 1);
        lastSerials.swap(serials);
      }
      s.serialSet = lastSet;
      r.scans.push_back(s);
    }
  }
  return r;
}

TRfScanStore::TRfScanStore() = default;
TRfScanStore::~TRfScanStore() = default;

void TRfScanStore::ReleaseReaders() {
  fReader.windows.clear();
  fAheadReader.windows.clear();
}

void TRfScanStore::Clear() {
  fSources.clear();
  fScans.clear();
  fSortedCount = 0;
  fTailSorted = true;
  fSets.clear();
  fSetIds.clear();
  fReader.windows.clear();
  fAheadReader.windows.clear();
}

uint32_t TRfScanStore::InternSet(std::vector<int32_t>&& set) {
  auto it = fSetIds.find(set);
  if (it != fSetIds.end()) return it->second;
  const uint32_t id = uint32_t(fSets.size());
  fSets.push_back(set);
  fSetIds.emplace(std::move(set), id);
  return id;
}

void TRfScanStore::Add(TFileReading& reading, const QByteArray* data) {
  const uint32_t source = uint32_t(fSources.size());
  fSources.push_back(TSource{reading.path, data ? *data : QByteArray(), reading.layout});
  std::vector<uint32_t> ids;
  ids.reserve(reading.serialSets.size());
  for (auto& set : reading.serialSets) ids.push_back(InternSet(std::move(set)));
  for (TScanRef s : reading.scans) {
    s.source = source;
    s.serialSet = ids[s.serialSet];
    if (fScans.size() > fSortedCount && s.minuteKey < fScans.back().minuteKey) fTailSorted = false;
    fScans.push_back(s);
  }
}

std::vector<TSondelSampleListCollection::TScanMinute> TRfScanStore::Minutes(int& width) {
  if (fSortedCount < fScans.size()) {
    // The same order as a stable sort of them all: the scans added since
    // the last time are sorted among themselves (a file's scans and a
    // receiver's files mostly come in time order already) and merged in
    // after the sorted ones of equal minute.
    const auto byMinute = [](const TScanRef& a, const TScanRef& b) { return a.minuteKey < b.minuteKey; };
    const auto added = fScans.begin() + ptrdiff_t(fSortedCount);
    if (!fTailSorted) std::stable_sort(added, fScans.end(), byMinute);
    std::inplace_merge(fScans.begin(), added, fScans.end(), byMinute);
    fSortedCount = fScans.size();
    fTailSorted = true;
  }
  std::vector<TSondelSampleListCollection::TScanMinute> minutes;
  std::map<std::vector<uint32_t>, int> unionSizes;  // the same receivers meet minute after minute
  std::vector<uint32_t> ids;
  std::vector<int32_t> serials;
  width = 0;
  for (size_t i = 0; i < fScans.size();) {
    size_t j = i + 1;
    while (j < fScans.size() && fScans[j].minuteKey == fScans[i].minuteKey) ++j;
    minutes.push_back({fScans[i].minuteKey, fScans[j - 1].time, uint32_t(i), uint32_t(j - i)});
    ids.clear();
    for (size_t k = i; k < j; ++k) ids.push_back(fScans[k].serialSet);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    int count;
    if (ids.size() == 1) {
      count = int(fSets[ids[0]].size());
    } else {
      auto it = unionSizes.find(ids);
      if (it == unionSizes.end()) {
        serials.clear();
        for (uint32_t id : ids) serials.insert(serials.end(), fSets[id].begin(), fSets[id].end());
        std::sort(serials.begin(), serials.end());
        it = unionSizes.emplace(ids, int(std::unique(serials.begin(), serials.end()) - serials.begin())).first;
      }
      count = it->second;
    }
    width = std::max(width, count);
    i = j;
  }
  return minutes;
}

const uint8_t* TRfScanStore::Bytes(TReader& reader, uint32_t source, int64_t offset, uint32_t length) const {
  const TSource& src = fSources[source];
  if (!src.data.isNull()) {
    if (offset < 0 || offset + length > src.data.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(src.data.constData()) + offset;
  }
  for (auto it = reader.windows.begin(); it != reader.windows.end(); ++it) {
    const TWindow& w = it->second;
    if (it->first == source && offset >= w.start && offset + length <= w.start + w.bytes.size()) {
      reader.windows.splice(reader.windows.begin(), reader.windows, it);
      return reinterpret_cast<const uint8_t*>(w.bytes.constData()) + (offset - w.start);
    }
  }
  TWindow w;
  if (int(reader.windows.size()) >= kWindows) {
    w = std::move(reader.windows.back().second);  // its room is reused
    reader.windows.pop_back();
  }
  QFile f(src.path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return nullptr;
  w.bytes.resize(qsizetype(std::max<int64_t>(length, kWindowBytes)));
  const qint64 got = f.read(w.bytes.data(), w.bytes.size());
  if (got < qint64(length)) return nullptr;
  w.bytes.resize(qsizetype(got));
  w.start = offset;
  reader.windows.emplace_front(source, std::move(w));
  return reinterpret_cast<const uint8_t*>(reader.windows.front().second.bytes.constData());
}

void TRfScanStore::FillList(uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) {
  Fill(fReader, firstScan, scanCount, list);
}

void TRfScanStore::FillListAhead(uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) {
  Fill(fAheadReader, firstScan, scanCount, list);
}

void TRfScanStore::Fill(TReader& reader, uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) const {
  for (uint32_t k = firstScan; k < firstScan + scanCount && k < fScans.size(); ++k) {
    const TScanRef& s = fScans[k];
    const uint8_t layout = fSources[s.source].layout;
    if (layout >= std::size(reader.buffers)) continue;  // no scans are read from such files
    auto& buffer = reader.buffers[layout];
    if (!buffer) buffer = NewSampleBuffer(layout);
    const uint8_t* bytes = buffer ? Bytes(reader, s.source, s.offset, s.length) : nullptr;
    // A file changed since it was read (rewritten, cut) gives no samples
    // rather than samples that were never checked.
    if (!bytes || !reader.decoder.DecodeScan(bytes, s.length, *buffer) || reader.decoder.ChecksumTag() != s.checksumTag)
      continue;
    buffer->SetTime(s.time);
    buffer->Validate();
    for (int i = 1; i <= buffer->ChannelCount(); ++i) {
      const TTHData* rec = buffer->Channel(i);
      if (rec->serialNumber > 0) list.Add(*rec);  // an existing sample of the serial is kept
    }
  }
}
