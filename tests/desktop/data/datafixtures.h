/*
 * Builds in-memory data files for the data model tests. Channels and scans are assembled with
 * fixed signal fields and timed on 29 February 2008. They are encoded with the writer's encoder
 * behind a header dated midnight of that day, then written to disk after the folder is created.
 */
#pragma once
// Small helpers for the data model tests: channels, scans, files written by
// the writer.

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "common/sondeldevconst.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "platform/daynumber.h"

// SNR 40 and noise 156 are fixed, so tests vary only serial, port, readings, state and size.
inline TRFScanChannel Ch(int channel, int32_t sn, uint8_t port, double t, double rh = 0, uint8_t state = tmsLive,
                         uint8_t size = 2, const QByteArray& name = "Tx") {
  TRFScanChannel c;
  c.Channel = channel;
  c.Name = name;
  c.SerialNumber = sn;
  c.State = state;
  c.Port = port;
  c.SNR = 40;
  c.Noise = 156;
  c.Size = size;
  c.Temperature = t;
  c.RelativeHumidity = rh;
  return c;
}

inline TRFScan Scan(TDateTime time, QList<TRFScanChannel> channels) {
  TRFScan s;
  s.Time = time;
  s.Channels = std::move(channels);
  return s;
}

inline TDateTime At(int h, int n, int s = 0) { return EncodeDateTime(2008, 2, 29, h, n, s, 0); }

// Header (version 2) and scans in memory.
inline QByteArray FileBytes(uint8_t layout, const QList<TRFScan>& scans, const TRFScanOptions& o = {}) {
  TRFDataEncoder enc(layout);
  // The header takes the scan count, so the list size is known before the encoded scans are
  // appended.
  QByteArray out = TRFDataEncoder::Header(At(0, 0), int(scans.size()), layout);
  for (const TRFScan& s : scans) out += enc.Scan(s, o);
  return out;
}

inline void PutFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // An ASSERT in a void helper returns only from this function on failure; the calling test goes
  // on unless it checks for a fatal failure.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}
