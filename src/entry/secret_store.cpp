#include "entry/secret_store.h"

#include <functional>

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "core/timing.h"

namespace lanxi {
namespace {

const QString kService = QStringLiteral("lanxi-client");

// Starts `job` and waits for its finished signal or the time-out. True when
// the job finished without error; `done` then reads the job's result. A job
// that ran out of time is left to end on its own and delete itself later.
bool RunJob(QKeychain::Job* job, int timeoutMs, const std::function<void(QKeychain::Job*)>& done = {}) {
  job->setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  job->start();
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  bool ok = finished && job->error() == QKeychain::NoError;
  if (ok && done) done(job);
  if (finished) {
    delete job;
  } else {
    QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
  }
  return ok;
}

}  // namespace

bool KeychainSecretStore::Store(const std::string& account, const std::string& password) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(account));
  job->setTextData(QString::fromStdString(password));
  return RunJob(job, Timings().secretStoreMs);
}

std::optional<std::string> KeychainSecretStore::Load(const std::string& account) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(account));
  std::optional<std::string> result;
  RunJob(job, Timings().secretStoreMs, [&result](QKeychain::Job* j) {
    result = static_cast<QKeychain::ReadPasswordJob*>(j)->textData().toStdString();
  });
  return result;
}

}  // namespace lanxi
