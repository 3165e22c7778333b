#include "datafiledigest.h"

#include <QFile>
#include <openssl/evp.h>

struct TDataFileDigest::TState {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~TState() { EVP_MD_CTX_free(ctx); }
};

TDataFileDigest::TDataFileDigest() : fState(std::make_unique<TState>()) {
  EVP_DigestInit_ex(fState->ctx, EVP_sha256(), nullptr);
}

TDataFileDigest::~TDataFileDigest() = default;

void TDataFileDigest::AddBytes(const char* data, qint64 size) {
  if (size > 0) EVP_DigestUpdate(fState->ctx, data, size_t(size));
}

void TDataFileDigest::AddFileBytes(const QByteArray& bytes) {
  ++fFiles;
  AddBytes(bytes.constData(), bytes.size());
}

bool TDataFileDigest::AddFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  ++fFiles;
  const qint64 size = f.size();
  if (size > 0) {
    if (const uchar* map = f.map(0, size)) {
      AddBytes(reinterpret_cast<const char*>(map), size);
      f.unmap(const_cast<uchar*>(map));
      return true;
    }
  }
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(chunk.data(), chunk.size());
    if (n < 0) return false;
    if (n == 0) return true;
    AddBytes(chunk.constData(), n);
  }
}

QString TDataFileDigest::Hex() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(copy, fState->ctx);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(copy, out, &len);
  EVP_MD_CTX_free(copy);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(len)).toHex());
}
