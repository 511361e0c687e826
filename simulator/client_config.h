#pragma once
// Points a client configuration's hosts, ports, CA file, mail server and
// captcha key text at a running simulator. The mail log-on, the recipient and
// the rest of the configuration are left to the caller.
#include "core/config.h"
#include "simulator.h"

namespace lanxi::sim {

inline void PointConfigAt(Config& config, const Simulator& sim) {
  config.apiHost = sim.ApiHost();
  config.ports = sim.Ports();
  config.webHost = sim.WebHost();
  config.segmentHost = sim.SegmentHost();
  config.extraCaFile = sim.CaFile();
  config.smtpHost = "127.0.0.1";
  config.smtpPort = sim.SmtpPort();
  config.cipherKeyText = sim.CipherKeyText();
}

}  // namespace lanxi::sim
