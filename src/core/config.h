#pragma once
// The client's configuration: hosts, ports, the mail account, key texts and
// file locations. Built-in defaults, overridden by the user's INI file
//   $XDG_CONFIG_HOME/lanxi-client/client.ini   (else ~/.config/lanxi-client/client.ini)
// in the QSettings INI format:
//
//   [api]       host, webHost, segmentHost
//   [ports]     account, project, docking, phone, release, message, detail, withdraw, pay
//   [mail]      smtpHost, smtpPort, smtpUser, smtpPassword, recipient
//   [security]  cipherKeyText, extraCaFile, updateKey
//   [store]     settingsRoot
//   [log]       file   (the diagnostic log of requests; no file: no log)
//   [limits]    replyBytes, packageBytes, fieldBytes, cookieCount, cookieBytes
//
// Secrets (the SMTP authorisation code, the registration key text) live here
// as settings, so a user can change them without rebuilding.
#include <string>

#include "core/login_state.h"

namespace lanxi {

// Size limits on what servers and files hand the client. Each is far above
// anything a sound server or store produces, and keeps a misbehaving one from
// exhausting memory.
struct Limits {
  long long replyBytes = 16LL << 20;    // body of one HTTP response (API replies, pages, pictures)
  long long packageBytes = 256LL << 20; // the update package download
  long long fieldBytes = 1LL << 20;     // one field file of the settings store
  int cookieCount = 3000;               // cookies held by one jar, and by the cookie store
  long long cookieBytes = 1LL << 20;    // bytes of "name=value" held by one jar, and by the cookie store
};

struct Config {
  std::string apiHost = "api.lanxi-sms.com";
  std::string webHost = "www.lanxi-sms.com";
  std::string segmentHost = "tcc.taobao.com";  // public phone-number segment service (HTTPS)
  PortTable ports;

  std::string smtpHost = "smtp.qq.com";
  int smtpPort = 587;
  std::string smtpUser;      // sender mailbox: SMTP login name and sender of every mail
  std::string smtpPassword;  // the mailbox's authorisation code
  std::string mailRecipient; // operator mailbox receiving project applications

  std::string cipherKeyText = "lxk";  // registration captcha key text, shared with the server
  std::string extraCaFile;            // PEM file of an extra trusted CA; empty: system CAs only
  std::string updateKey;              // verification key of update packages
  std::string settingsRoot;           // settings-store root; empty: the default data folder
  std::string logFile;                // diagnostic log of requests (secrets masked); empty: off

  Limits limits;
};

// $XDG_CONFIG_HOME/lanxi-client/client.ini, else $HOME/.config/lanxi-client/client.ini.
std::string DefaultConfigPath();

// Applies the INI text over `base`. Lines that cannot be read (no "=", an
// unknown key, a port or number that is not a number) are skipped one by one.
Config ApplyIni(Config base, const std::string& iniText);

// Defaults, then the file at `path` if it exists and can be read.
Config LoadConfig(const std::string& path);
inline Config LoadConfig() { return LoadConfig(DefaultConfigPath()); }

// The process-wide configuration, set once at start-up.
Config AppConfig();
void SetAppConfig(const Config& config);
// The limits of the process-wide configuration (cheap: no texts copied).
Limits AppLimits();

}  // namespace lanxi
