#pragma once
// The commands of lanxi-cli on the protocol layer: each logs in, does its
// requests with the same pacing as the window's workers and reports through
// Output. Numbers taken here are remembered (with their project) in the
// settings store, so `wait`, `release` and `blacklist` need only the number.
#include <functional>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/output.h"
#include "core/config.h"

namespace lanxi::cli {

// Where the account and password come from, in this order: the environment
// (LANXI_ACCOUNT, LANXI_PASSWORD), the remembered account and the keyring,
// then a prompt on the terminal (the password without echo).
struct CredentialSources {
  std::function<std::optional<std::string>(const char* name)> env;
  // Keyring; either may be empty (no keyring on this build or desktop).
  std::function<std::optional<std::string>(const std::string& account)> loadSecret;
  std::function<bool(const std::string& account, const std::string& password)> storeSecret;
  // Asks on the terminal; nothing when there is no terminal.
  std::function<std::optional<std::string>(const std::string& prompt, bool echo)> prompt;
};

// The account and password of the demo platform (used by --demo when the
// environment names none).
struct DemoLogin {
  std::string account;
  std::string password;
};

struct Context {
  Config config;  // hosts, ports and the settings-store root
  // The client.ini the configuration came from (empty: the demo platform),
  // and whether it was there; a network error names it, so a stale or
  // missing file is easy to spot.
  std::string configFile;
  bool configFound = false;
  CredentialSources credentials;
  std::optional<DemoLogin> demo;
};

// Runs one parsed command; returns the exit code.
int Run(const Arguments& args, Context& context, Output& out);

// A prompt on /dev/tty (echo off for passwords); nothing without a terminal.
std::optional<std::string> TerminalPrompt(const std::string& prompt, bool echo);

}  // namespace lanxi::cli
