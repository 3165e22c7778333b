#pragma once
// What a simulated transmitter reports at a given moment. Readings depend
// only on the transmitter and the minute, so history written on first start
// and live scans tell one consistent story.
#include <QByteArray>

#include "outside/logging_engine/engineconfig.h"
#include "platform/daynumber.h"

struct TSimReading {
  quint8 state = 0;     // TTxModState code
  quint8 led = 0;       // receiver LED code: 1 live, 2 no signal, 3 battery low
  quint8 typeCode = 0;  // sensor type code with status bits
  quint8 size = 0;
  quint8 snr = 0;
  quint8 noise = 0;
  double value1 = 0;   // temperature, or the primary quantity
  double value2 = 0;   // relative humidity for temperature/humidity sensors
  double battery = 0;  // volts
  bool HasReading() const { return state == 1; }
};

quint8 SimTypeCode(const TSimTransmitter& tx);
TSimReading SimulateReading(const TSimTransmitter& tx, TDateTime when);

// The 55-byte channel record the receiver reports for one slot (all zero
// for a free slot).
QByteArray BuildTxModRecord(const TSimTransmitter* tx, const TSimReading& r, quint16 count);
// Whole channel table of a receiver at a moment.
QByteArray BuildTransmitterTable(const TSimReceiver& rx, TDateTime when);
