#pragma once
// The monthly report of a transmitter's receiver as PDF, made by the
// program that makes it from the shell (sondel-report), so the web server
// needs no drawing libraries.
#include <QUrlQuery>

#include "tools/web/webapp.h"

struct TSiteTransmitter;

class TReportMaker {
 public:
  // query: year, month (default: the month before this one).
  TWebReply Report(const TSiteTransmitter& tx, const QUrlQuery& query);
};
