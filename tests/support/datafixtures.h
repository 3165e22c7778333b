#pragma once
// Data files for the tests, written with the suite's own encoder and writer:
// channels and scans, a file's bytes in memory or on disk, a run of scans a
// fixed step apart, scans appended to a file as the logging engine does; and
// a bare workbook for the template tests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/sondeldevconst.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "platform/daynumber.h"

// Sensor type codes and the sizes the collector expects with them.
inline constexpr uint8_t kPortRed = 16, kSizeRed = 2;
inline constexpr uint8_t kPortTempHum = 40, kSizeTempHum = 6;
inline constexpr uint8_t kPortBlue = 48, kSizeBlue = 2;
inline constexpr uint8_t kPortPressure = 64;

// A channel of a scan (SNR 40, noise 156), with the size the collector
// expects of its sensor type.
TRFScanChannel Channel(int channel, const QByteArray& name, int serial, uint8_t port, double t, double rh = 0,
                       uint8_t state = tmsLive);
// The same with the size given (2 unless told), serial first, named "Tx".
TRFScanChannel Ch(int channel, int32_t sn, uint8_t port, double t, double rh = 0, uint8_t state = tmsLive,
                  uint8_t size = 2, const QByteArray& name = "Tx");
TRFScan Scan(TDateTime time, QList<TRFScanChannel> channels);
// A time of 29 February 2008, the day of the files FileBytes makes.
TDateTime At(int h, int n, int s = 0);

// A file's bytes in memory: a version 2 header of that day and the scans.
QByteArray FileBytes(uint8_t layout, const QList<TRFScan>& scans, const TRFScanOptions& o = {});
// The bytes as the file at path (its folder made); false when it cannot be written.
[[nodiscard]] bool PutFile(const QString& path, const QByteArray& bytes);

// A new file at path (its folder made) with a header of start and the scans.
// Layout 1: 8 channels, 2: 32 channels.
bool WriteScans(const QString& path, double start, uint8_t layout, const QList<TRFScan>& scans);
// Writes scans at start, start + step minutes, ..., each a second past the
// minute; fill sets the channels of scan i.
bool WriteFixture(const QString& path, double start, int scans, int stepMinutes,
                  const std::function<void(int, TRFScan&)>& fill, uint8_t layout = 1);
// The scans added to the end of the file at path (layout 1), as the logging
// engine adds them through the day.
bool AppendScans(const QString& path, const QList<TRFScan>& scans);

// Writes a workbook with just these sheets (no styles, one cell A1 each).
bool WriteWorkbook(const QString& path, const QStringList& sheets);
