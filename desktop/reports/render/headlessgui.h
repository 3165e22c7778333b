#pragma once
// What a command-line program that paints needs before its QGuiApplication:
// the offscreen platform (no display needed) and, on a machine without a
// session, a private runtime folder, which Qt would otherwise make up itself
// with a warning on every run.

#include <QTemporaryDir>
#include <memory>

class THeadlessGui {
 public:
  THeadlessGui() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      fRuntime = std::make_unique<QTemporaryDir>();  // mode 0700, removed at exit
      if (fRuntime->isValid()) qputenv("XDG_RUNTIME_DIR", fRuntime->path().toLocal8Bit());
    }
  }

 private:
  std::unique_ptr<QTemporaryDir> fRuntime;
};
