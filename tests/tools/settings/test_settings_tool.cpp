// Golden-output tests of sondel-settings: each file in golden/ is a shell
// transcript run against a fresh, private settings store.
//
//   # comment
//   @ ini LINE        appends LINE (CR LF) to the program folder's sondel.ini
//   @ file PATH       creates an empty file at $ROOT-relative PATH
//   @ write PATH TEXT writes TEXT and a line break to a $ROOT-relative file
//   @ mkdir PATH      creates a $ROOT-relative folder
//   @ remove PATH     removes a $ROOT-relative file or folder with its contents
//   @ chmod PATH MODE sets octal permissions of a $ROOT-relative path
//   $ ARGS...         runs the tool; words split at blanks, "..." groups
//   LINE              expected standard output, in order
//   ! LINE            expected standard error, in order
//   ? CODE            expected exit code (0 when absent)
// "$ROOT" in arguments and expected text stands for the private folder.

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {

// Compiled in as well: test discovery runs without the test environment.
QString GoldenDir() {
  const QString src = qEnvironmentVariable("SONDEL_SOURCE_DIR");
  return src.isEmpty() ? QStringLiteral(SETTINGS_GOLDEN_DIR) : src + QStringLiteral("/tests/tools/settings/golden");
}

QStringList SplitWords(const QString& text) {
  QStringList words;
  QString cur;
  bool quoted = false, any = false;
  for (QChar c : text) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (c == u' ' && !quoted) {
      if (any) words << cur;
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words << cur;
  return words;
}

struct TStep {
  int line = 0;
  QStringList args;
  QStringList out, err;
  int code = 0;
};

class GoldenTranscript : public ::testing::TestWithParam<std::string> {
 protected:
  void RunStep(const TStep& step) {
    SCOPED_TRACE(testing::Message() << "line " << step.line << ": " << step.args.join(' ').toStdString());
    TToolRun run;
    run.timeoutMs = 60000;
    const TToolResult r = RunTool("sondel-settings", step.args, run);
    ASSERT_TRUE(r.finished) << "tool did not finish";
    auto lines = [](const QByteArray& b) {
      QStringList l = QString::fromUtf8(b).split(u'\n');
      if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
      return l;
    };
    auto std = [](const QStringList& l) {
      std::vector<std::string> v;
      for (const QString& s : l) v.push_back(s.toStdString());
      return v;
    };
    EXPECT_EQ(std(lines(r.stdOut)), std(step.out));
    EXPECT_EQ(std(lines(r.stdErr)), std(step.err));
    EXPECT_EQ(r.exitCode, step.code);  // -1 when it crashed
  }
};

TEST_P(GoldenTranscript, Matches) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_TRUE(env.IsValid());
  const QString root = env.Root();

  QFile f(GoldenDir() + "/" + QString::fromStdString(GetParam()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << f.fileName().toStdString();
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');

  TStep step;
  bool pending = false;
  auto flush = [&] {
    if (pending) RunStep(step);
    pending = false;
    step = TStep();
  };
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    line.replace("$ROOT", root);
    if (line.startsWith("# ") || line == "#") continue;
    if (line.startsWith("$ ")) {
      flush();
      step.line = i + 1;
      step.args = SplitWords(line.mid(2));
      pending = true;
    } else if (line.startsWith("@ ")) {
      flush();
      const QStringList w = SplitWords(line.mid(2));
      if (w.value(0) == "ini") {
        QFile ini(root + "/app/sondel.ini");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(line.mid(line.indexOf("ini") + 4).toUtf8() + "\r\n");
      } else if (w.value(0) == "file") {
        const QString path = root + "/" + w.value(1);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      } else if (w.value(0) == "write") {
        QFile file(root + "/" + w.value(1));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(w.mid(2).join(' ').toUtf8() + "\n");
      } else if (w.value(0) == "remove") {
        const QString path = root + "/" + w.value(1);
        if (QFileInfo(path).isDir())
          ASSERT_TRUE(QDir(path).removeRecursively());
        else
          ASSERT_TRUE(QFile::remove(path));
      } else if (w.value(0) == "mkdir") {
        ASSERT_TRUE(QDir(root).mkpath(w.value(1)));
      } else if (w.value(0) == "chmod") {
        bool ok = false;
        const uint mode = w.value(2).toUInt(&ok, 8);
        ASSERT_TRUE(ok);
        ASSERT_EQ(::chmod(QFile::encodeName(root + "/" + w.value(1)).constData(), mode), 0);
      } else {
        FAIL() << "unknown directive at line " << i + 1;
      }
    } else if (line.startsWith("! ") || line == "!") {
      step.err << line.mid(2);
    } else if (line.startsWith("? ")) {
      step.code = line.mid(2).toInt();
    } else if (pending && !(i == lines.size() - 1 && line.isEmpty())) {
      step.out << line;
    }
  }
  flush();
}

std::vector<std::string> Transcripts() {
  std::vector<std::string> names;
  for (const QString& n : QDir(GoldenDir()).entryList({"*.txt"}, QDir::Files, QDir::Name))
    names.push_back(n.toStdString());
  return names;
}

INSTANTIATE_TEST_SUITE_P(SettingsTool, GoldenTranscript, ::testing::ValuesIn(Transcripts()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param.substr(0, info.param.find('.'));
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
