// What every program of the suite answers on the command line: --help and
// --version with exit 0 (without a display, also the desktop program), and a
// bad argument with exit 2 and one line naming it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// Outcome of one run; code stays -1 when the program timed out or did not exit normally, so an
// expectation of 0 or 2 then fails instead of passing by accident.
struct TRun {
  int code = -1;
  QString out, err;
};

struct TProgram {
  const char* name;
  QStringList badArgs;  // the last one is the bad one
  // When true, only the bad-argument run gets the offscreen platform and a runtime directory; the
  // help and version runs never do.
  bool badNeedsPlatform = false;
};

// Each name is started from CONVENTIONS_BIN_DIR; badArgs is passed as the whole argument list, so
// "csv --bogus" reaches the bogus option past a valid command.
const TProgram kPrograms[] = {
    {"sondel", {"--bogus"}, true},
    {"sondeldatalog", {"--bogus"}},
    {"sondel-export", {"csv", "--bogus"}},
    {"sondel-report", {"monthly", "--bogus"}},
    {"sondelctl", {"--bogus"}},
    {"sondel-settings", {"--bogus"}},
    {"sondel-webalarm", {"--bogus"}},
    {"sondel-regsvr", {"--bogus"}},
    {"drc", {"--bogus"}},
    {"sondel-web", {"--bogus"}},
    {"sondel-webalarm-service", {"--bogus"}},
    {"velquist-host", {"--bogus"}},
};

TRun RunProgram(const QString& program, const QStringList& args, bool platform, const QTemporaryDir& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Every display and platform variable is dropped first, so help and version run with no display
  // whatever session the test itself runs in.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(v);
  if (platform) {  // as in a desktop session
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Points at the folder the test creates with owner-only permissions before the loop.
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
  }
  // Registry, program folder and HOME all lie in the one temporary directory, shared by every run
  // of the loop.
  env.insert("SONDEL_REGISTRY_DIR", home.filePath("registry"));
  env.insert("SONDEL_APP_DIR", home.filePath("app"));
  env.insert("HOME", home.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(CONVENTIONS_BIN_DIR "/") + program, args);
  TRun r;
  // A program still running after 60 s is killed and waited for, and r keeps code -1.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crash also reports -1 rather than the exit code QProcess holds.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}
}  // namespace

TEST(ProgramConventions, HelpVersionAndBadArguments) {
  QTemporaryDir home;
  // Owner-only permissions, as Qt warns on stderr about a runtime directory with wider ones, and
  // the bad-argument check allows one stderr line.
  QDir().mkpath(home.filePath("runtime"));
  QFile::setPermissions(home.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const TProgram& prog : kPrograms) {
    const QString name = QString::fromLatin1(prog.name);
    SCOPED_TRACE(prog.name);
    // A binary that is not there is one failure for that program, and the loop goes on to the
    // rest.
    if (!QFileInfo::exists(QStringLiteral(CONVENTIONS_BIN_DIR "/") + name)) {
      ADD_FAILURE() << "not built: " << prog.name;
      continue;
    }
    const TRun help = RunProgram(name, {"--help"}, false, home);
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("usage", Qt::CaseInsensitive)) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << "no stray warnings: " << help.err.toStdString();

    const TRun version = RunProgram(name, {"--version"}, false, home);
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    // Exactly one newline, so the version is a single line that starts with the program name and a
    // space.
    EXPECT_EQ(version.out.count('\n'), 1) << version.out.toStdString();
    EXPECT_TRUE(version.out.startsWith(name + " ")) << version.out.toStdString();

    const TRun bad = RunProgram(name, prog.badArgs, prog.badNeedsPlatform, home);
    EXPECT_EQ(bad.code, 2) << bad.out.toStdString() << bad.err.toStdString();
    // One newline on stderr: the message naming the bad argument, with no warning lines before it.
    EXPECT_EQ(bad.err.count('\n'), 1) << "one line: " << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("bogus"))) << bad.err.toStdString();
  }
}
