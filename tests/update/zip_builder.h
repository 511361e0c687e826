#pragma once
// Builds ZIP archives for the extraction tests with minizip's writer,
// including the hostile shapes a package must never get through: link
// entries, names leaving the folder and entries whose sizes lie.
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lanxi::test {

struct ZipEntry {
  ZipEntry(std::string n, std::string c, unsigned m = 0100644)
      : name(std::move(n)), content(std::move(c)), mode(m) {}
  // An entry whose data is the raw deflate `stream`, announcing `size` and `crc`.
  static ZipEntry Raw(std::string n, std::string stream, std::uint64_t size, unsigned long crc) {
    ZipEntry e(std::move(n), {}, 0100755);
    e.rawDeflate = std::move(stream);
    e.announcedSize = size;
    e.announcedCrc = crc;
    return e;
  }

  std::string name;
  std::string content;
  unsigned mode = 0100644;  // unix mode in the high half of the external attributes
  // A raw deflate stream written as the entry's data with the sizes and CRC
  // below announced (for bombs and lies); empty: `content` is compressed.
  std::string rawDeflate;
  std::uint64_t announcedSize = 0;
  unsigned long announcedCrc = 0;
};

inline std::string BuildZip(const std::vector<ZipEntry>& entries) {
  char path[] = "/tmp/lanxi-zip-test-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  zipFile zf = zipOpen64(path, APPEND_STATUS_CREATE);
  bool ok = zf != nullptr;
  for (const ZipEntry& e : entries) {
    if (!ok) break;
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(e.mode) << 16;
    const bool raw = !e.rawDeflate.empty();
    ok = zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, (3 << 8) | 20, 1 << 11, 0) == ZIP_OK;
    const std::string& data = raw ? e.rawDeflate : e.content;
    ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    ok = ok && (raw ? zipCloseFileInZipRaw64(zf, e.announcedSize, e.announcedCrc) : zipCloseFileInZip(zf)) == ZIP_OK;
  }
  if (zf && zipClose(zf, nullptr) != ZIP_OK) ok = false;
  std::string bytes;
  if (ok) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path);
  return bytes;
}

// A raw deflate stream that inflates to `mebibytes` MiB of zero bytes,
// made without compressing them all: one fully flushed block of 1 MiB of
// zeros repeated, then an empty final block. Sets the CRC of the whole.
inline std::string ZeroBombStream(int mebibytes, unsigned long* crc) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(1 << 16, '\0');
  auto run = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string got;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      got.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return got;
  };
  run(zeros, Z_FULL_FLUSH);                       // the first block may differ from the rest
  const std::string block = run(zeros, Z_FULL_FLUSH);  // after a full flush every block is alike
  const std::string last = run(std::string(), Z_FINISH);
  deflateEnd(&z);
  std::string stream;
  for (int i = 0; i < mebibytes; ++i) stream += block;
  stream += last;
  const unsigned long one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  unsigned long c = 0;
  for (int i = 0; i < mebibytes; ++i) c = crc32_combine(c, one, static_cast<z_off_t>(zeros.size()));
  *crc = c;
  return stream;
}

}  // namespace lanxi::test
