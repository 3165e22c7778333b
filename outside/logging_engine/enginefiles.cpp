#include "enginefiles.h"

#include <QDir>
#include <QFileInfo>

#include "desktop/data/rfdatastreamwriter.h"
#include "enginesim.h"
#include "platform/ansi.h"

bool AppendScans(const QString& path, const TSimReceiver& rx, const QList<TDateTime>& times, QString& error) {
  if (times.isEmpty()) return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    error = QStringLiteral("cannot create folder for %1").arg(path);
    return false;
  }
  const uint8_t layout = rx.SlotCount() == 32 ? 2 : 1;
  TRFDataStreamWriter writer;
  if (!writer.OpenAppend(path, times.first(), layout, 1440)) {
    error = writer.ErrorString();
    return false;
  }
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
