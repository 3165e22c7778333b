#pragma once
// Data files for the tests, written with the suite's own writer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "desktop/data/rfdatastreamwriter.h"

// Sensor type codes and the sizes the collector expects with them.
inline constexpr uint8_t kPortRed = 16, kSizeRed = 2;
inline constexpr uint8_t kPortTempHum = 40, kSizeTempHum = 6;
inline constexpr uint8_t kPortBlue = 48, kSizeBlue = 2;
inline constexpr uint8_t kPortPressure = 64;

TRFScanChannel Channel(int channel, const QByteArray& name, int serial, uint8_t port, double t, double rh = 0,
                       uint8_t state = 1);

// Writes scans at start, start + step minutes, ...; fill sets the channels of
// scan i. Layout 1: 8 channels, 2: 32 channels.
bool WriteFixture(const QString& path, double start, int scans, int stepMinutes,
                  const std::function<void(int, TRFScan&)>& fill, uint8_t layout = 1);

// Writes a workbook with just these sheets (no styles, one cell A1 each).
bool WriteWorkbook(const QString& path, const QStringList& sheets);
