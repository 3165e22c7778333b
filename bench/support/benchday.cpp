/*
 * Writes one receiver's day of synthetic scans. The channel table is built once, then 1440 scans,
 * one a minute, are written, with temperature and humidity changed in place before each write. Any
 * failure to create or write the file aborts the process.
 */
#include "bench/support/benchday.h"

#include <cstdlib>

#include "desktop/data/rfdatastreamwriter.h"

void WriteBenchDay(const QString& path, const TBenchDay& day) {
  const uint8_t ports[] = {16, 40, 48, 17};
  const uint8_t sizes[] = {2, 6, 2, 4};
  TRFDataStreamWriter w;
  if (!w.Create(path, day.date, 2, 1440)) std::abort();
  TRFScan scan;
  for (int c = 1; c <= day.channels; ++c) {
    TRFScanChannel ch;
    ch.Channel = c;
    ch.SerialNumber = 10000 + day.receiver * 100 + c;
    ch.Name = QStringLiteral("Tx-%1").arg(ch.SerialNumber).toLatin1();
    ch.State = 1;
    // Kinds cycle with c % 4: channel 1 gets port 40 and size 6, while channel 4 gets port 16 and
    // size 2.
    ch.Port = ports[c % 4];
    ch.Size = sizes[c % 4];
    ch.SNR = day.snrByChannel ? uint8_t(30 + c) : 40;
    ch.Noise = 150;
    scan.Channels << ch;
  }
  for (int m = 0; m < 1440; ++m) {
    // With m = 2 and second 7, the scan falls 127/86400 of a day after date.
    scan.Time = day.date + (m * 60 + day.second) / 86400.0;
    for (int c = 0; c < day.channels; ++c) {
      scan.Channels[c].Temperature = 20 + ((m + c + day.temperatureShift) % 50) / 10.0;
      scan.Channels[c].RelativeHumidity = 40 + ((m * 3 + c) % 200) / 10.0;
    }
    if (!w.WriteScan(scan)) std::abort();
  }
  w.Close();
}
