/*
 * Drives one self-update from a window. Create starts the background download and Tick moves the
 * bar. OnDownloadEnded runs Install, which checks the signature, extracts, checks the version
 * entry and installs the executable; Restart then starts the new client. phase_ is the shared
 * state read by the queued download end, the tick and closeEvent. Every failing or cancelled path
 * goes through Undo, which removes download files and restores the old executable.
 */
#include "update/update_window.h"

#include <QCloseEvent>
#include <QMetaObject>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/timing.h"
#include "core/version_number.h"
#include "protocol/endpoints.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"
#include "update/steps/package_signature.h"
#include "update/steps/progress.h"
#include "update/steps/update_files.h"

namespace lanxi {

namespace {

// A valid signature is 64 bytes; this cap only bounds the in-memory download, and a longer answer
// is reported as a bad signature.
constexpr std::int64_t kMaxSignatureBytes = 4096;

// The downloaded package, its signature and the staging folder; the old
// executable (".gx") is left alone, it may be the only copy.
void RemoveDownloadFiles(const std::string& runDir) {
  std::error_code ec;
  for (const char* name : {update::kPackageName, update::kPartialPackageName, update::kSignatureName})
    std::filesystem::remove(update::JoinPath(runDir, name), ec);
  std::filesystem::remove_all(update::JoinPath(runDir, update::kStagingName), ec);
}

// Reads the whole file, then gives false when it could not be opened, when a read error occurred,
// or when it is longer than maxBytes.
bool ReadFile(const std::string& path, std::int64_t maxBytes, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && static_cast<std::int64_t>(out->size()) <= maxBytes;
}

}  // namespace

namespace update_text {
std::string VersionMismatch(const std::string& package, const std::string& announced) {
  return "更新包的版本（" + package + "）与公布的版本（" + announced + "）不符，更新已取消，继续使用当前版本。";
}
std::string NotNewer(const std::string& package, const std::string& current) {
  return "更新包的版本（" + package + "）不比当前版本（" + current + "）新，更新已取消，继续使用当前版本。";
}
}  // namespace update_text

// Connect and HttpStatus share one text; the return after the switch covers values outside the
// enumerators.
std::string DownloadFailureText(const update::DownloadResult& result) {
  using update::DownloadError;
  switch (result.error) {
    case DownloadError::None: return {};
    case DownloadError::Stalled: return update_text::kStalled;
    case DownloadError::CutShort: return update_text::kCutShort;
    case DownloadError::TooLarge: return update_text::kTooLarge;
    case DownloadError::Cancelled: return update_text::kCancelled;
    case DownloadError::File: return update_text::kRenameFailed;
    case DownloadError::Connect:
    case DownloadError::HttpStatus: return update_text::kDownloadFailed;
  }
  return update_text::kDownloadFailed;
}

// total_ is shared with the download's sizeKnown handler, which writes into the atomic it co-owns
// from the download's thread.
UpdateWindow::UpdateWindow(UpdateSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), total_(std::make_shared<std::atomic<double>>(0.0)) {
  using ui::Place;
  ui::SetupWindow(this, "UpdateWindow", update_text::kTitle, 401, 89);
  move(50, 50);
  progressBar = ui::MakeProgressBar(this, "进度条1", Place{4, 9, 381, 16}, 0, update::kProgressSteps);
  statusLabel = ui::MakeLabel(this, "透明标签3", "", Place{11, 32, 368, 24});
  tickTimer = ui::MakeTimer(this, "时钟1", 0, [this] { Tick(); });
  // The design's ZIP control (ZIP压缩1) is the extraction of update/steps.
}

UpdateWindow::~UpdateWindow() {
  if (download_) download_->Cancel();
}

void UpdateWindow::Create() {
  tickTimer.SetPeriod(Timings().updateTickMs);
  const std::string url = protocol::WebHostUrl(settings_.webHost, std::string("/") + update::kPackageName);
  const std::string savePath = update::JoinPath(settings_.runDir, update::kPackageName);
  download_ = std::make_unique<update::PackageDownload>();
  // phase_ must be Downloading before Start, because OnDownloadEnded drops any result that arrives
  // in another phase.
  phase_ = Phase::Downloading;
  update::PackageDownload::Events events;
  // Both events arrive on the download's thread; the size is a number the
  // tick reads, the end is handed to the GUI thread.
  events.sizeKnown = [total = total_](double size) { total->store(size); };
  events.finished = [this](const update::DownloadResult& r) {
    // r is copied into the queued call, since the reference is valid only during this handler;
    // OnDownloadEnded then runs on the GUI thread.
    QMetaObject::invokeMethod(this, [this, r] { OnDownloadEnded(r); }, Qt::QueuedConnection);
  };
  download_->Start(url, savePath, Limits(settings_.maxPackageBytes), std::move(events));
}

update::DownloadLimits UpdateWindow::Limits(std::int64_t maxBytes) const {
  update::DownloadLimits limits;
  limits.connectMs = Timings().updateConnectMs;
  limits.stallMs = Timings().updateStallMs;
  limits.maxBytes = maxBytes;
  return limits;
}

void UpdateWindow::Tick() {
  // Idle and Ended change nothing. Before the size is known, total_ is 0, so measured is 0 and the
  // bar shows position 1, one step ahead.
  if (phase_ == Phase::Ended || phase_ == Phase::Idle) return;
  const update::TickPositions t = update::Tick(download_ ? download_->BytesDone() : 0, total_->load());
  progressBar.SetPosition(t.measured);
  // Example: 4 of 10 MB gives measured 4 and shown 5. At 10 the bar stays full. While Restarting
  // no step ahead is shown and the label keeps what Restart set.
  if (t.measured >= update::kProgressSteps || phase_ == Phase::Restarting) return;
  progressBar.SetPosition(t.shown);
  statusLabel.SetText(phase_ == Phase::Extracting ? update_text::kExtracting : update_text::kDownloading);
}

void UpdateWindow::OnDownloadEnded(const update::DownloadResult& result) {
  if (phase_ != Phase::Downloading) return;  // cancelled meanwhile
  if (!result.Ok()) {
    Fail(DownloadFailureText(result));
    return;
  }
  phase_ = Phase::Extracting;
  statusLabel.SetText(update_text::kExtracting);
  std::string failure;
  // Install runs inside ui::RunPumping; phase_ is Extracting meanwhile, so closeEvent refuses to
  // close the window.
  ui::RunPumping([&] { failure = Install(); });
  if (!failure.empty()) {
    Fail(failure);
    return;
  }
  Restart();
}

std::string UpdateWindow::Install() {
  const std::string& runDir = settings_.runDir;
  // The signature first: nothing of an unchecked package touches the disk
  // beyond the downloaded file itself.
  update::DownloadResult sigResult;
  const std::string signature =
      update::DownloadToMemory(protocol::WebHostUrl(settings_.webHost, std::string("/") + update::kSignatureName),
                               Limits(kMaxSignatureBytes), &sigResult);
  // An HTTP error status for the signature counts as no signature, and an answer over
  // kMaxSignatureBytes as a bad one; other download errors keep their own text.
  if (sigResult.error == update::DownloadError::HttpStatus) return update_text::kNoSignature;
  if (sigResult.error == update::DownloadError::TooLarge) return update_text::kBadSignature;
  if (!sigResult.Ok()) return DownloadFailureText(sigResult);

  const std::string packagePath = update::JoinPath(runDir, update::kPackageName);
  std::string package;
  if (!ReadFile(packagePath, settings_.maxPackageBytes, &package)) return update_text::kDamagedPackage;
  switch (update::CheckSignature(package, signature, settings_.updateKey)) {
    case update::SignatureCheck::Good: break;
    case update::SignatureCheck::Missing: return update_text::kNoSignature;
    case update::SignatureCheck::BadKey: return update_text::kBadKey;
    case update::SignatureCheck::Malformed:
    case update::SignatureCheck::Wrong: return update_text::kBadSignature;
  }
  package.clear();
  package.shrink_to_fit();

  const std::string staging = update::MakeStagingFolder(runDir);
  // Early returns above leave the downloaded files in place; the Undo run by Fail removes them.
  if (staging.empty()) return update_text::kRenameFailed;
  const update::ExtractResult extracted = update::ExtractPackage(packagePath, staging, settings_.extract);
  std::string failure;
  switch (extracted.error) {
    case update::ExtractError::None: break;
    case update::ExtractError::UnsafeName:
    case update::ExtractError::Link:
    case update::ExtractError::TooLarge:
    case update::ExtractError::TooManyEntries: failure = update_text::kUnsafePackage; break;
    case update::ExtractError::Open:
    case update::ExtractError::Corrupt: failure = update_text::kDamagedPackage; break;
    case update::ExtractError::Write: failure = update_text::kRenameFailed; break;
  }
  // Each later check runs only while failure is still empty, so the first failure found is the one
  // reported.
  if (failure.empty()) failure = CheckVersionEntry(staging);
  if (failure.empty()) {
    const std::string staged = update::JoinPath(staging, settings_.exeName);
    std::error_code ec;
    // symlink_status keeps a symbolic link named like the executable from passing as a regular
    // file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(staged, ec)))
      failure = update_text::kNoExecutable;
    else if (!update::InstallExecutable(staged, runDir, settings_.exeName))
      failure = update_text::kRenameFailed;
  }
  // Reached on success and on every failure after the staging folder exists, so the package,
  // signature and staging folder are gone either way.
  RemoveDownloadFiles(runDir);
  return failure;
}

std::string UpdateWindow::CheckVersionEntry(const std::string& staging) {
  // The checks sit in a lambda so that versionRefused_ is set from its single result on every
  // path, including a missing or unreadable entry.
  const std::string failure = [&]() -> std::string {
    const std::string path = update::JoinPath(staging, update::kVersionEntryName);
    std::error_code ec;
    std::string entry;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) ||
        !ReadFile(path, update::kMaxVersionEntryBytes, &entry))
      return update_text::kNoVersion;
    const std::string version = TrimVersionText(entry);
    if (!ParseVersion(version)) return update_text::kNoVersion;
    // The entry must name the announced remoteVersion and be newer than currentVersion; a package
    // for another release or an older one is refused.
    if (!SameVersion(version, settings_.remoteVersion))
      return update_text::VersionMismatch(version, settings_.remoteVersion);
    if (!IsNewerVersion(version, settings_.currentVersion))
      return update_text::NotNewer(version, settings_.currentVersion);
    return {};
  }();
  versionRefused_ = !failure.empty();
  return failure;
}

void UpdateWindow::Restart() {
  phase_ = Phase::Restarting;
  statusLabel.SetText(update_text::kDone);
  ui::PumpDelay(Timings().updateDoneMs);
  // The new client is started and reports its login window up; only then
  // is the old executable (".gx") removed. One that ends or stays silent is
  // undone: the old executable is put back and this client goes on.
  const std::string path = update::JoinPath(settings_.runDir, settings_.exeName);
  update::StartResult started;
  // Without a restart function, started stays NotStarted with an empty detail, so Fail runs
  // without a diagnostic line and the old executable is restored.
  if (settings_.restart) ui::RunPumping([&] { started = settings_.restart(path); });
  if (started.report == update::StartReport::Up) {
    std::error_code ec;
    // The old executable is removed only after the Up report; an error from that removal is
    // ignored.
    std::filesystem::remove(update::JoinPath(settings_.runDir, settings_.exeName + update::kOldSuffix), ec);
    End(Outcome::Restarted);
    return;
  }
  if (!started.detail.empty())
    std::fprintf(stderr, "lanxi-client: the new version did not start: %s\n", started.detail.c_str());
  Fail(update_text::kNewVersionFailed);
}

void UpdateWindow::Undo(const std::string& text) {
  // Undo neither closes the window nor calls onFinished; Fail does both through End, and
  // closeEvent calls onFinished directly.
  phase_ = Phase::Ended;
  tickTimer.SetPeriod(0);
  outcome_ = Outcome::Failed;
  failure_ = text;
  statusLabel.SetText(text);
  RemoveDownloadFiles(settings_.runDir);
  update::RestoreExecutable(settings_.runDir, settings_.exeName);
}

void UpdateWindow::Fail(const std::string& text) {
  Undo(text);
  ui::MessageBox(text, ui::StyleQuestion);
  End(Outcome::Failed);
}

void UpdateWindow::End(Outcome outcome) {
  // phase_ is Ended before close(), so the closeEvent it triggers takes the last branch and
  // neither undoes nor reports a second time.
  phase_ = Phase::Ended;
  tickTimer.SetPeriod(0);
  outcome_ = outcome;
  close();
  if (onFinished) onFinished(outcome);
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
  if (phase_ == Phase::Extracting || phase_ == Phase::Restarting) {
    event->ignore();  // the package is being checked and moved into place
    return;
  }
  if (phase_ == Phase::Downloading) {
    // Closed by hand: the download stops and the update is undone.
    if (download_) download_->Cancel();
    Undo(update_text::kCancelled);
    QWidget::closeEvent(event);
    // Undo set outcome_ to Failed, so onFinished reports Failed; End is not called on this path.
    if (onFinished) onFinished(outcome_);
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace lanxi
