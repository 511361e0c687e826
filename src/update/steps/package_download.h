#pragma once
// The download of the update package: one HTTP GET on libcurl, run on its
// own thread, saving the body into a file. It reports two events, from its
// own thread: the size is known (the Content-Length of a 200 reply) and the
// download has ended (with its outcome); BytesDone() may be asked from any
// thread meanwhile.
//
// The download fails when the server answers anything but 200, when no byte
// arrives for the stall time, when the body is longer than the size limit
// (announced or received) and when the connection ends before the announced
// length. A failed download leaves no file at the save path.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lanxi::update {

enum class DownloadError { None, Connect, HttpStatus, Stalled, TooLarge, CutShort, File, Cancelled };

struct DownloadResult {
  DownloadError error = DownloadError::None;
  int httpStatus = 0;
  std::int64_t bytes = 0;
  std::string detail;  // libcurl's or the system's wording, for the log
  bool Ok() const { return error == DownloadError::None; }
};

struct DownloadLimits {
  int connectMs = 15000;           // resolve + connect
  int stallMs = 30000;             // longest time without a received byte
  std::int64_t maxBytes = 128ll << 20;
};

class PackageDownload {
 public:
  struct Events {
    std::function<void(double total)> sizeKnown;             // at most once
    std::function<void(const DownloadResult&)> finished;     // exactly once
  };

  PackageDownload();
  ~PackageDownload();  // cancels and waits
  PackageDownload(const PackageDownload&) = delete;
  PackageDownload& operator=(const PackageDownload&) = delete;

  // Starts the download of `url` into `savePath` (written as savePath +
  // ".part" and renamed when complete). False when one is already running.
  bool Start(const std::string& url, const std::string& savePath, DownloadLimits limits, Events events);
  // Bytes received so far.
  std::int64_t BytesDone() const { return bytes_->load(); }
  // Ends a running download (its finished event reports Cancelled) and waits for it.
  void Cancel();

 private:
  std::shared_ptr<std::atomic<std::int64_t>> bytes_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::thread thread_;
};

// Downloads a small body (the signature) into memory on the calling thread.
// `result` tells why it failed; a body over maxBytes fails with TooLarge.
std::string DownloadToMemory(const std::string& url, const DownloadLimits& limits, DownloadResult* result);

}  // namespace lanxi::update
