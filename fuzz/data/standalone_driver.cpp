// Runs a fuzz target without libFuzzer: every file of the seed folders, then
// random mutations of them (flips, inserts, cuts, splices, tag bytes) for a
// given number of seconds. A crash or a sanitizer report ends the run.
//
//   driver [--seconds N] [--seed S] FOLDER_OR_FILE...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

// Defined by the fuzz target that this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
using Bytes = std::vector<uint8_t>;

void Run(const Bytes& b) { LLVMFuzzerTestOneInput(b.data(), b.size()); }

// Picks a random seed and applies one to four edits of seven kinds to it. On empty input only
// insert, splice and truncate-to-zero change anything.
Bytes Mutate(const std::vector<Bytes>& corpus, std::mt19937_64& rng) {
  Bytes b = corpus[rng() % corpus.size()];
  static const uint8_t kTags[] = {2, 3, 4, 5, 6, 12, 17, 18, 19, 20, 21, 0, 0x7F, 0xFF};
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // On empty input the position is 0, so an insert or a splice lands at the start.
    const size_t at = b.empty() ? 0 : rng() % b.size();
    switch (rng() % 7) {
      case 0:
        if (!b.empty()) b[at] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:
        if (!b.empty()) b[at] = kTags[rng() % sizeof kTags];
        break;
      case 2:
        b.insert(b.begin() + ptrdiff_t(at), uint8_t(rng()));
        break;
      case 3:
        if (!b.empty())
          b.erase(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(std::min(b.size(), at + 1 + rng() % 16)));
        break;
      case 4:
        // Because at is below the size, this truncation always drops at least the last byte.
        b.resize(at);
        break;
      case 5: {  // splice another seed in
        const Bytes& o = corpus[rng() % corpus.size()];
        if (o.empty()) break;
        const size_t from = rng() % o.size();
        b.insert(b.begin() + ptrdiff_t(at), o.begin() + ptrdiff_t(from),
                 o.begin() + ptrdiff_t(std::min(o.size(), from + 1 + rng() % 200)));
        break;
      }
      case 6:
        if (b.size() >= 4) {
          const uint32_t v = uint32_t(rng());
          // A random 4-byte word is moved back to fit inside the input. For example, with size 10
          // and at 8 it is written at offset 6.
          std::memcpy(&b[at > b.size() - 4 ? b.size() - 4 : at], &v, 4);
        }
        break;
    }
  }
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  uint64_t seed = 1;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; ++i) {
    // A flag without a following value is taken as a path instead.
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
      continue;
    }
    if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
      continue;
    }
    QFileInfo info(QString::fromLocal8Bit(argv[i]));
    QStringList files;
    if (info.isDir())
      for (const QFileInfo& f : QDir(info.filePath()).entryInfoList(QDir::Files, QDir::Name)) files << f.filePath();
    else
      files << info.filePath();
    for (const QString& path : files) {
      QFile f(path);
      // An unreadable seed stops the run with exit code 2.
      if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
      }
      const QByteArray data = f.readAll();
      corpus.emplace_back(data.begin(), data.end());
    }
  }
  // A single empty input keeps the corpus from being empty, so the modulo in Mutate never divides
  // by zero.
  if (corpus.empty()) corpus.emplace_back();
  // Every seed runs once, unchanged, before any mutation.
  for (const Bytes& b : corpus) Run(b);
  // The default seed of 1 makes a run repeatable for the same seed files.
  std::mt19937_64 rng(seed);
  QElapsedTimer timer;
  timer.start();
  long runs = 0;
  while (timer.elapsed() < qint64(seconds * 1000)) {
    Run(Mutate(corpus, rng));
    ++runs;
  }
  // Reaching this line means no input crashed the target within the time given.
  std::printf("%zu seeds, %ld mutated inputs in %.1f s, no failure\n", corpus.size(), runs, timer.elapsed() / 1000.0);
  return 0;
}
