#pragma once
// The data model's messages on a command-line tool's stderr, prefixed with
// the program name. The reader's "No data in stream file." names no file;
// the tools name empty files themselves, so it is left out.
#include <QString>
#include <cstdio>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfnotifier.h"

class TToolNotifier final : public TRfNotifier {
 public:
  explicit TToolNotifier(const QString& program) : fProgram(program) { SetNotifier(this); }
  ~TToolNotifier() override { SetNotifier(nullptr); }
  void ShowMessage(const QString& text, TMsgIcon, int) override {
    if (text == ERfEmptyFile().Message()) return;
    std::fputs((fProgram + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
  }

 private:
  QString fProgram;
};
