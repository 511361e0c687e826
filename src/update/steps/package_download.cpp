/*
 * Runs one libcurl easy handle through a multi handle in a polling loop, so that the stall timer
 * and the cancel flag are checked between short waits. Transfer holds the state of one transfer:
 * its Write callback drops non-200 bodies, enforces the size limit and passes data to a sink, and
 * Run maps what ended the loop to a DownloadError. PackageDownload::Start runs a Transfer on a
 * worker thread that writes savePath + ".part" and renames it only on success. DownloadToMemory
 * runs the same Transfer on the calling thread into a string. The byte counter and cancel flag are
 * held in shared_ptrs, and the worker lambda captures its own copies of them.
 */
#include "update/steps/package_download.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <mutex>

namespace lanxi::update {

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init must run before the first easy handle; call_once lets the worker thread and a
// calling thread both reach here while the init runs only once.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer on a multi handle, polled in short steps so that the stall
// time and a cancel are noticed within a few tens of milliseconds.
struct Transfer {
  DownloadLimits limits;
  std::function<bool(const char*, size_t)> sink;  // false: write failed
  std::function<void(double)> sizeKnown;
  std::atomic<std::int64_t>* bytes = nullptr;
  const std::atomic<bool>* cancel = nullptr;

  DownloadError abortReason = DownloadError::None;
  bool sizeReported = false;
  Clock::time_point lastByte;
  CURL* easy = nullptr;

  // A return value other than len makes libcurl abort the transfer with a write error; abortReason
  // records the real cause, so Run reports it instead of that libcurl code.
  static size_t Write(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t len = size * n;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    // These bytes are not added to the counter, so BytesDone stays 0 for an error reply and Run
    // ends with HttpStatus.
    if (status != 200) return len;  // an error page is read and thrown away
    if (!t->sizeReported) {
      t->sizeReported = true;
      curl_off_t total = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      // A missing Content-Length gives -1, which never exceeds the limit; such a body is limited
      // only by the per-chunk check below.
      if (total > t->limits.maxBytes) {
        t->abortReason = DownloadError::TooLarge;
        return 0;
      }
      if (total >= 0 && t->sizeKnown) t->sizeKnown(static_cast<double>(total));
    }
    // With maxBytes 128 MiB, 120 MiB already counted and a 16 MiB chunk, 136 > 128 gives TooLarge
    // before the chunk reaches the sink.
    if (t->bytes->load() + static_cast<std::int64_t>(len) > t->limits.maxBytes) {
      t->abortReason = DownloadError::TooLarge;
      return 0;
    }
    if (!t->sink(data, len)) {
      t->abortReason = DownloadError::File;
      return 0;
    }
    *t->bytes += static_cast<std::int64_t>(len);
    return len;
  }

  // The easy handle is kept in the member so Write can query it; every exit path frees both
  // handles.
  DownloadResult Run(const std::string& url) {
    GlobalInit();
    DownloadResult r;
    easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
      if (easy) curl_easy_cleanup(easy);
      if (multi) curl_multi_cleanup(multi);
      r.error = DownloadError::Connect;
      r.detail = "libcurl could not start";
      return r;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed, so a 3xx reply ends as HttpStatus.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_multi_add_handle(multi, easy);

    lastByte = Clock::now();
    std::int64_t seen = 0;
    int running = 1;
    CURLcode done = CURLE_OK;
    bool finished = false;
    while (!finished) {
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
        if (m->msg == CURLMSG_DONE) {
          done = m->data.result;
          finished = true;
        }
      }
      // running reaching 0 without a DONE message leaves finished false, which is reported as
      // Connect.
      if (finished || running == 0) break;
      if (cancel && cancel->load()) {
        abortReason = DownloadError::Cancelled;
        break;
      }
      // A byte of the headers counts as well: the stall clock measures silence.
      curl_off_t received = 0;
      curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
      // The sum is compared, so a change in either counter restarts the stall clock; with stallMs
      // 30000, 30 s without a change gives Stalled.
      std::int64_t now = bytes->load() + received;
      if (now != seen) {
        seen = now;
        lastByte = Clock::now();
      } else if (Clock::now() - lastByte > std::chrono::milliseconds(limits.stallMs)) {
        abortReason = DownloadError::Stalled;
        break;
      }
      // Waits at most 20 ms, or less on socket activity, which bounds how late a cancel or a stall
      // is noticed.
      curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.httpStatus = static_cast<int>(status);
    r.bytes = bytes->load();
    // The recorded abort reason comes first, because an abort from Write also leaves done set to a
    // libcurl write error.
    if (abortReason != DownloadError::None) {
      r.error = abortReason;
    } else if (!finished) {
      r.error = DownloadError::Connect;
    } else if (done == CURLE_PARTIAL_FILE) {
      r.error = DownloadError::CutShort;
    } else if (done != CURLE_OK) {
      // Status 0 means no response line arrived, which makes it a connection failure; otherwise
      // the body was cut off.
      r.error = status == 0 ? DownloadError::Connect : DownloadError::CutShort;
    } else if (status != 200) {
      r.error = DownloadError::HttpStatus;
    } else {
      // An announced length that did not arrive in full.
      curl_off_t total = -1;
      curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      // For example, a Content-Length of 1000 with 900 bytes counted gives CutShort.
      if (total >= 0 && total != r.bytes) r.error = DownloadError::CutShort;
    }
    if (done != CURLE_OK) r.detail = curl_easy_strerror(done);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    easy = nullptr;
    return r;
  }
};

}  // namespace

PackageDownload::PackageDownload()
    : bytes_(std::make_shared<std::atomic<std::int64_t>>(0)), cancel_(std::make_shared<std::atomic<bool>>(false)) {}

PackageDownload::~PackageDownload() { Cancel(); }

// The flag is seen within one poll step; the join also waits for the finished event, which runs on
// the worker thread.
void PackageDownload::Cancel() {
  cancel_->store(true);
  if (thread_.joinable()) thread_.join();
}

bool PackageDownload::Start(const std::string& url, const std::string& savePath, DownloadLimits limits,
                            Events events) {
  // The thread stays joinable after its download ends, so a second Start returns false until
  // Cancel or the destructor has joined it.
  if (thread_.joinable()) return false;
  bytes_->store(0);
  cancel_->store(false);
  thread_ = std::thread([url, savePath, limits, events = std::move(events), bytes = bytes_, cancel = cancel_] {
    const std::string part = savePath + ".part";
    // An older file at savePath is removed first, so a failed run leaves nothing there.
    std::remove(savePath.c_str());
    DownloadResult r;
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
      r.error = DownloadError::File;
      r.detail = "cannot create " + part;
    } else {
      Transfer t;
      t.limits = limits;
      t.bytes = bytes.get();
      t.cancel = cancel.get();
      t.sizeKnown = events.sizeKnown;
      t.sink = [file](const char* data, size_t len) { return std::fwrite(data, 1, len, file) == len; };
      r = t.Run(url);
      // A close error turns only a successful result into File.
      if (std::fclose(file) != 0 && r.Ok()) r.error = DownloadError::File;
      if (r.Ok() && std::rename(part.c_str(), savePath.c_str()) != 0) r.error = DownloadError::File;
      if (!r.Ok()) std::remove(part.c_str());
    }
    // Reached on every path, including a failed open of the part file.
    if (events.finished) events.finished(r);
  });
  return true;
}

// No cancel flag and no sizeKnown are set; a failed transfer returns an empty string even if part
// of the body arrived.
std::string DownloadToMemory(const std::string& url, const DownloadLimits& limits, DownloadResult* result) {
  std::string body;
  std::atomic<std::int64_t> bytes{0};
  Transfer t;
  t.limits = limits;
  t.bytes = &bytes;
  t.sink = [&body](const char* data, size_t len) {
    body.append(data, len);
    return true;
  };
  DownloadResult r = t.Run(url);
  if (result) *result = r;
  return r.Ok() ? body : std::string();
}

}  // namespace lanxi::update
