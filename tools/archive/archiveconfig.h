#pragma once
// The sites a scheduled pull takes (/etc/sondel/archive.conf):
//
//   # the archive database (no password here: see the README)
//   db = host=archive.example dbname=sondel user=sondel
//   # site = HOST:PORT ZONE NAME      (the name is the rest of the line)
//   site = 192.0.2.10:2112 Europe/Berlin North Warehouse
#include <QList>
#include <QString>

inline constexpr char kArchiveConfigPath[] = "/etc/sondel/archive.conf";

struct TArchiveSite {
  QString name, host, zone;
  quint16 port = 0;
};

struct TArchiveConfig {
  QString db;
  QList<TArchiveSite> sites;
};

// HOST:PORT, the host possibly an IPv6 address in brackets.
bool ParseServiceAddress(const QString& text, QString& host, quint16& port);
// False with a message naming the file and line of the first fault.
bool ReadArchiveConfig(const QString& path, TArchiveConfig& out, QString* error = nullptr);
