#pragma once
// Records the message boxes shown while a test runs, answered with `answer`.
// Each is kept as "text/style", so a wrong icon or an empty box shows,
// followed by what `probe` saw at that moment (the state of the controls
// behind the box).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/join.h"
#include "ui/dialogs.h"

namespace lanxi::testing {

struct MessageBoxRecorder {
  std::mutex mutex;
  std::vector<std::string> texts;
  int answer = ui::Yes;
  std::function<std::string()> probe;

  void Install() {
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      std::string seen = text + "/" + std::to_string(style);
      if (probe) seen += " " + probe();
      std::lock_guard lock(mutex);
      texts.push_back(seen);
      return answer;
    });
  }
  // Starts a test afresh: answers with `with`, no probe, nothing recorded,
  // and installed.
  void Restart(int with = ui::Yes) {
    answer = with;
    probe = nullptr;
    Take();
    Install();
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(texts, {});
  }
  // The boxes so far joined by ",", and forgets them.
  std::string TakeJoined() { return Join(Take()); }
  size_t Count() {
    std::lock_guard lock(mutex);
    return texts.size();
  }
};

}  // namespace lanxi::testing
