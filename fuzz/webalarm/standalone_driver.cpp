// Runs the fuzz target without libFuzzer: every seed once, then random
// mutations of the seeds (byte flips, inserts, cuts, splices) for a while.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Runs each seed once, then mutated copies of the seeds until the given number of seconds has
// passed.
int main(int argc, char** argv) {
  int seconds = 3;
  QList<QByteArray> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
      continue;
    }
    // Every argument other than the flag is read as a folder; files in it that cannot be opened
    // are skipped.
    const QDir dir(QString::fromLocal8Bit(argv[i]));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      QFile f(dir.filePath(name));
      if (f.open(QIODevice::ReadOnly)) seeds << f.readAll();
    }
  }
  // Without seeds, one built-in request fragment is used.
  if (seeds.isEmpty())
    seeds << QByteArray("<params><param><value><array><data><value><string>AG_RPC_OK</string></value>");
  auto run = [](const QByteArray& b) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
  };
  for (const QByteArray& s : std::as_const(seeds)) run(s);

  // A fixed generator seed makes the sequence of mutations repeat for the same seed set.
  QRandomGenerator rng(20240301);
  QElapsedTimer clock;
  clock.start();
  qint64 runs = 0;
  while (clock.elapsed() < seconds * 1000) {
    QByteArray b = seeds.at(int(rng.bounded(seeds.size())));
    // Applies one to eight edits per input.
    const int edits = 1 + int(rng.bounded(8));
    for (int e = 0; e < edits; ++e) {
      const int pos = b.isEmpty() ? 0 : int(rng.bounded(b.size()));
      switch (rng.bounded(5)) {
        case 0:
          if (!b.isEmpty()) b[pos] = char(rng.bounded(256));
          break;
        case 1:
          b.insert(pos, char(rng.bounded(256)));
          break;
        case 2:
          // Removes 0 to 15 bytes; QByteArray::remove stops at the end of the data.
          b.remove(pos, int(rng.bounded(16)));
          break;
        case 3: {
          const QByteArray& other = seeds.at(int(rng.bounded(seeds.size())));
          const int from = other.isEmpty() ? 0 : int(rng.bounded(other.size()));
          // Splices up to 63 bytes of another seed in; mid stops at that seed's end.
          b.insert(pos, other.mid(from, int(rng.bounded(64))));
          break;
        }
        default: {
          // The tokens are markup, escapes and separators of the request formats, so inserts land
          // on the parsers' delimiters.
          static const char* const tokens[] = {"<value>", "</value>", "<fault>", "<params>", "<array>",
                                               "<data>",  "%",        "%0A",     "&",        "=",
                                               "\r\n",    ": ",       "---",     "<i4>",     "<string>"};
          b.insert(pos, tokens[rng.bounded(int(sizeof tokens / sizeof *tokens))]);
        }
      }
    }
    run(b);
    ++runs;
  }
  std::printf("%lld runs\n", static_cast<long long>(runs));
  return 0;
}
