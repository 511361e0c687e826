#pragma once
// The environment the client executable runs in under a test: the system's,
// with its home and data and configuration folders inside `home` and the
// offscreen platform.
#include <QProcessEnvironment>
#include <QString>

namespace lanxi::testing {

inline QProcessEnvironment ClientEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

}  // namespace lanxi::testing
