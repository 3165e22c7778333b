#pragma once
// The drc commands. Each writes JSON lines to out and messages to err and
// returns the exit code: 0 done, 1 verification failed, 2 bad arguments or
// unreadable input.

#include <cstdio>

#include <QStringList>

int DrcInfo(const QStringList& args, FILE* out, FILE* err);
int DrcDump(const QStringList& args, FILE* out, FILE* err);
int DrcVerify(const QStringList& args, FILE* out, FILE* err);
int DrcCollect(const QStringList& args, FILE* out, FILE* err);
int DrcWrite(const QStringList& args, FILE* in, FILE* out, FILE* err);
void DrcUsage(FILE* to);
