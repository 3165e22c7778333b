/*
 * Writes and reads back the simulated receivers' data files. Both entry points go through Open,
 * which opens the file for appending so a damaged file is set aside before anything else.
 * AppendScans then writes one scan per time, with a channel per transmitter taken from
 * SimulateReading. LastScanTime closes the file again at once and reads every scan to find the
 * latest time. The receiver's slot count picks the file layout for writing and the matching sample
 * buffer for reading.
 */
#include "outside/logging_engine/enginefiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/data/samplebuffer.h"
#include "outside/logging_engine/enginesim.h"
#include "platform/ansi.h"

namespace {
// Exactly 32 slots gives layout 2 and any other count layout 1. LastScanTime picks its sample
// buffer by the same value, so the two must stay in step.
uint8_t Layout(const TSimReceiver& rx) { return rx.SlotCount() == 32 ? 2 : 1; }

bool Open(TRFDataStreamWriter& writer, const QString& path, const TSimReceiver& rx, TDateTime fileTime, QString& error,
          QString* kept) {
  if (!writer.OpenAppend(path, fileTime, Layout(rx), 1440)) {
    error = writer.ErrorString();
    return false;
  }
  // Only a caller that passes kept hears about a set-aside file; opening succeeds either way.
  if (kept && !writer.KeptFile().isEmpty())
    *kept = QStringLiteral(
                "%1 could not be appended to (%2): kept as %3, a fresh file started with its %4 intact "
                "scan(s) carried over, %5 bytes left behind")
                .arg(path, writer.KeptReason(), writer.KeptFile())
                .arg(writer.CarriedScans())
                .arg(writer.BytesLeftBehind());
  return true;
}
}  // namespace

TDateTime LastScanTime(const QString& path, const TSimReceiver& rx, TDateTime fileTime, QString* kept) {
  // A missing path gives 0 before Open is reached.
  if (!QFileInfo(path).isFile()) return 0;
  TRFDataStreamWriter writer;
  QString error;
  if (!Open(writer, path, rx, fileTime, error, kept)) return 0;
  writer.Close();
  TRFDataStream stream;
  TDateTime last = 0;
  try {
    stream.Open(path);
  } catch (const ERfError&) {
    return 0;
  }
  std::unique_ptr<TSondelSampleBuffer> buffer;
  if (Layout(rx) == 1)
    buffer = std::make_unique<TSondelSampleBufferSingle>();
  else
    buffer = std::make_unique<TSondelSampleBufferMulti>();
  while (stream.ReadScan(*buffer)) last = std::max(last, buffer->GetTime());
  return last;
}

bool AppendScans(const QString& path, const TSimReceiver& rx, const QList<TDateTime>& times, QString& error,
                 QString* kept) {
  // An empty list touches nothing: no folder and no file.
  if (times.isEmpty()) return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    error = QStringLiteral("cannot create folder for %1").arg(path);
    return false;
  }
  TRFDataStreamWriter writer;
  if (!Open(writer, path, rx, times.first(), error, kept)) return false;
  for (TDateTime when : times) {
    TRFScan scan;
    scan.Time = when;
    for (const TSimTransmitter& tx : rx.transmitters) {
      const TSimReading r = SimulateReading(tx, when);
      TRFScanChannel c;
      c.Channel = tx.channel;
      c.Name = ToAnsi(tx.name);
      c.SerialNumber = int32_t(tx.serial);
      c.State = r.state;
      c.Port = r.typeCode;
      c.SNR = r.snr;
      c.Noise = r.noise;
      c.Size = r.size;
      c.Temperature = r.value1;
      c.RelativeHumidity = r.value2;
      scan.Channels << c;
    }
    TRFScanOptions options;
    options.Count = rx.SlotCount();
    if (!writer.WriteScan(scan, options)) {
      error = writer.ErrorString();
      return false;
    }
  }
  writer.Close();
  return true;
}
