#pragma once
// UpdateWindow: shown while the client updates itself. Its creation handler
// starts the download of the package in the background; a timer moves the
// progress bar every second, one step ahead of the bytes received; when the
// download ends, the package's signature is checked, the package is
// extracted into a private staging folder of the run directory, its version
// entry is checked against the announced and the running version, the new
// executable is moved into place and started; once it reports its login
// window up, the old executable (".gx") is removed and the old process ends.
// A new executable that ends or stays silent is undone.
//
// Any failure says so in the window and in a message box, puts the old
// executable back and ends the window with Outcome::Failed, so the client can
// go on (or be started again) as it was.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "core/version.h"
#include "update/steps/package_download.h"
#include "update/steps/package_extract.h"
#include "update/steps/restart.h"
#include "ui/controls.h"

namespace lanxi {

// The texts of the update.
namespace update_text {
inline constexpr const char* kTitle = "请耐心等待更新......";
inline constexpr const char* kDownloading = "更新包正在下载中...请稍后...";
inline constexpr const char* kExtracting = "文件正在解压中，请稍后...";
inline constexpr const char* kDone = "更新完成";
inline constexpr const char* kRenameFailed = "自动更新失败，请前往岚汐官网重新下载";
inline constexpr const char* kPackageManaged =
    "发现新版本。本程序由系统软件包安装，请通过系统的软件包管理器更新，现在继续使用当前版本。";
inline constexpr const char* kStalled = "更新包下载超时，更新已取消，继续使用当前版本。";
inline constexpr const char* kDownloadFailed = "更新包下载失败，更新已取消，继续使用当前版本。";
inline constexpr const char* kCutShort = "更新包下载不完整，更新已取消，继续使用当前版本。";
inline constexpr const char* kTooLarge = "更新包过大，更新已取消，继续使用当前版本。";
inline constexpr const char* kNoSignature = "更新包没有签名，无法确认来源，更新已取消，继续使用当前版本。";
inline constexpr const char* kBadSignature = "更新包签名校验失败，可能已被篡改，更新已取消，继续使用当前版本。";
inline constexpr const char* kBadKey = "更新校验密钥配置有误，更新已取消，继续使用当前版本。";
inline constexpr const char* kUnsafePackage = "更新包含有不安全的文件，更新已取消，继续使用当前版本。";
inline constexpr const char* kDamagedPackage = "更新包已损坏，更新已取消，继续使用当前版本。";
inline constexpr const char* kNoExecutable = "更新包中没有本程序，更新已取消，继续使用当前版本。";
inline constexpr const char* kCancelled = "更新已取消，继续使用当前版本。";
inline constexpr const char* kNoVersion = "更新包中没有有效的版本信息，更新已取消，继续使用当前版本。";
inline constexpr const char* kNewVersionFailed = "新版本无法启动，已恢复当前版本。";
// The package names another version than the version file announced.
std::string VersionMismatch(const std::string& package, const std::string& announced);
// The package's version is not newer than the running client's.
std::string NotNewer(const std::string& package, const std::string& current);
}  // namespace update_text

// Where and how to update.
struct UpdateSettings {
  std::string runDir;     // the running executable's folder
  std::string exeName;    // its file name
  std::string webHost;    // host[:port] of the web host
  std::string updateKey;  // Ed25519 public key text ([security] updateKey)
  std::string remoteVersion;  // the version the version file names
  // The running client's version: the package must name a newer one.
  std::string currentVersion = kClientVersion;
  // Where a package-managed client remembers the version it has told the
  // user about, so the message comes once per version; empty: every time.
  std::string noticeFile;
  // Where the client remembers an announced version whose package it
  // refused for its version entry, so that later starts neither fetch nor
  // refuse it again; empty: nothing is remembered.
  std::string refusedFile;
  std::int64_t maxPackageBytes = 128ll << 20;  // a longer package is refused
  update::ExtractLimits extract;
  // Starts the new executable at this path and waits for its report (see
  // update/steps/restart.h). Production: StartAndAwaitReport with the
  // client's own arguments and the health-check wait of the timing table.
  std::function<update::StartResult(const std::string& executablePath)> restart;
};

class UpdateWindow : public QWidget {
 public:
  enum class Outcome { Running, Failed, Restarted };

  explicit UpdateWindow(UpdateSettings settings, QWidget* parent = nullptr);
  ~UpdateWindow() override;

  // The creation handler: starts the download and the progress tick.
  void Create();
  // One progress tick (what 时钟1 runs every second).
  void Tick();

  Outcome Result() const { return outcome_; }
  // The failure's text (also shown in the window and in a message box).
  const std::string& FailureText() const { return failure_; }
  // True when the package was refused for its version entry.
  bool VersionRefused() const { return versionRefused_; }
  // Called once when the outcome is known, after the window has closed.
  std::function<void(Outcome)> onFinished;

  // The controls of the window design.
  ui::ProgressBar progressBar;  // 进度条1
  ui::Label statusLabel;        // 透明标签3
  ui::Timer tickTimer;          // 时钟1

 protected:
  // Closing the window by hand cancels the update: the download stops and
  // the old executable is put back.
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Phase { Idle, Downloading, Extracting, Restarting, Ended };

  void OnDownloadEnded(const update::DownloadResult& result);
  // Signature, extraction, the version entry and the move into place; empty
  // text on success, else the failure's text. Runs off the GUI thread.
  std::string Install();
  // The version entry of the extracted package against the announced and
  // the running version; empty text when it may be installed.
  std::string CheckVersionEntry(const std::string& staging);
  void Restart();
  // Time-outs from the timing table, the size limit from the settings.
  update::DownloadLimits Limits(std::int64_t maxBytes) const;
  // Stops the update and puts the old executable back.
  void Undo(const std::string& text);
  // Undo, tell the user, close.
  void Fail(const std::string& text);
  void End(Outcome outcome);

  UpdateSettings settings_;
  std::unique_ptr<update::PackageDownload> download_;
  std::shared_ptr<std::atomic<double>> total_;
  Phase phase_ = Phase::Idle;
  Outcome outcome_ = Outcome::Running;
  std::string failure_;
  bool versionRefused_ = false;
};

// The text of a failed download.
std::string DownloadFailureText(const update::DownloadResult& result);

}  // namespace lanxi
