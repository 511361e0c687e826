// lanxi-sim: runs the platform simulator on loopback for manual use. Prints
// the ports and demo accounts, then reads control commands from standard
// input until "quit", end of input or a termination signal.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "simulator.h"

namespace {

// Written only by OnSignal and polled by the command loop; a volatile sig_atomic_t is a type a
// signal handler may write.
volatile std::sig_atomic_t quit = 0;
void OnSignal(int) { quit = 1; }

void Usage() {
  std::cout << "usage: lanxi-sim [--seed N] [--sms-delay MS] [--fixed-ports] [--version-text TEXT] [--key-text TEXT]\n"
               "                 [--auto-pay MS] [--welcome-balance YUAN] [--plain-mail]\n"
               "                 [--update-file NAME PATH]   (the package holds this one file as NAME and VERSION)\n";
}

void Help() {
  std::cout
      << "commands: deliver PHONE | final PHONE TEXT | delay MS | version TEXT | pay ORDER | orders |\n"
         "          down GROUP | up GROUP | slow GROUP MS | balance ACCOUNT AMOUNT | log | mails |\n"
         "          applications | favourites ACCOUNT | reset | quit |\n"
         "          package ok|stall|cut|corrupt | signature ok|missing|other\n";
}

}  // namespace

int main(int argc, char** argv) {
  lanxi::sim::Options options;
  std::string version, updateName, updatePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // next() moves i past the value it returns. At the end of argv it returns an empty string, so
    // "--seed" alone parses as 0 and "--update-file NAME" alone leaves the path empty, which loads
    // no package.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--seed")
      options.seed = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
    else if (a == "--sms-delay")
      options.smsDelayMs = std::atoi(next().c_str());
    else if (a == "--fixed-ports")
      options.fixedPorts = true;
    else if (a == "--version-text")
      version = next();
    else if (a == "--key-text")
      options.cipherKeyText = next();
    else if (a == "--auto-pay")
      options.autoPayMs = std::atoi(next().c_str());
    else if (a == "--welcome-balance")
      options.newAccountBalance = std::atof(next().c_str());
    else if (a == "--update-file") {
      updateName = next();
      updatePath = next();
    } else if (a == "--plain-mail")
      options.mailRequireTls = false;
    else {
      Usage();
      // Unknown options print the usage; "--help" and "-h" arrive here too and exit with 0, any
      // other option with 2.
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  lanxi::sim::Simulator sim(options);
  if (!sim.Start()) {
    std::cerr << "lanxi-sim: could not bind the loopback ports"
              << (options.fixedPorts ? " (fixed ports need privileges)" : "") << "\n";
    return 1;
  }
  // Applied only after Start has succeeded, so a failed bind exits with status 1 before the update
  // file is read.
  if (!version.empty()) sim.SetVersionText(version);
  if (!updatePath.empty()) {
    std::ifstream in(updatePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // istreambuf_iterator does not change the stream's flags, so this catches a file that could
    // not be opened, or an empty NAME.
    if (!in || updateName.empty()) {
      std::cerr << "lanxi-sim: cannot read the update file " << updatePath << "\n";
      return 2;
    }
    sim.SetUpdateExecutable(updateName, bytes);
  }
  // Handlers go in only after start-up; until then a signal ends the process with its default
  // action.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  auto p = sim.Ports();
  std::cout << "lanxi-sim running on " << sim.ApiHost() << "\n"
            << "  account " << p.account << "  project " << p.project << "  docking " << p.docking << "  phone "
            << p.phone << "  release " << p.release << "\n"
            << "  message " << p.message << "  detail " << p.detail << "  withdraw " << p.withdraw << "  pay " << p.pay
            << "\n"
            << "  web host      http://" << sim.WebHost() << "/ys.txt\n"
            << "  segment       https://" << sim.SegmentHost() << "/cc/json/mobile_tel_segment.htm?tel=\n"
            << "  segment CA    " << sim.CaFile() << "\n"
            << "  mail (SMTP)   127.0.0.1:" << sim.SmtpPort() << " (STARTTLS, any login)\n"
            << "  captcha key   " << sim.CipherKeyText() << "\n"
            << "demo accounts:\n";
  for (const auto& d : sim.DemoAccounts())
    std::cout << "  " << d.account << " / " << d.password << "  " << d.role << "\n";
  Help();
  std::cout.flush();
  std::string line;
  bool stdinOpen = true;
  while (!quit) {
    if (!stdinOpen) {
      // Once input has ended, pause() sleeps until a signal; the handler sets quit and the loop
      // ends, while the simulator keeps serving meanwhile.
      pause();
      continue;
    }
    pollfd pfd{0, POLLIN, 0};
    // The 200 ms timeout lets a quit set by a signal be seen even when no input line arrives.
    if (poll(&pfd, 1, 200) <= 0) continue;
    if (!std::getline(std::cin, line)) {
      stdinOpen = false;  // keep serving until a signal arrives
      continue;
    }
    std::istringstream in(line);
    std::string cmd, a, b;
    in >> cmd >> a;
    std::getline(in >> std::ws, b);
    if (cmd.empty()) continue;
    if (cmd == "quit" || cmd == "exit") break;
    if (cmd == "deliver")
      std::cout << (sim.DeliverSmsNow(a) ? "delivered: " + sim.LastSms(a) : "not held") << "\n";
    else if (cmd == "final")
      sim.SetFinalStatus(a, b);
    else if (cmd == "delay")
      sim.SetSmsDelayMs(std::atoi(a.c_str()));
    else if (cmd == "version")
      sim.SetVersionText(a + (b.empty() ? "" : " " + b));
    else if (cmd == "pay")
      std::cout << (sim.MarkOrderPaid(a) ? "paid" : "no such order") << "\n";
    else if (cmd == "orders") {
      for (const auto& o : sim.Orders())
        std::cout << o.orderId << " " << o.account << " channel " << o.channel << " " << o.amount << " "
                  << (o.paid ? "paid" : "open") << "\n";
    } else if (cmd == "down")
      sim.SetServiceDown(a, true);
    else if (cmd == "up")
      sim.SetServiceDown(a, false);
    else if (cmd == "slow")
      sim.SetServiceDelayMs(a, std::atoi(b.c_str()));
    else if (cmd == "balance")
      std::cout << (sim.SetBalance(a, std::atof(b.c_str())) ? "ok" : "no such account") << "\n";
    else if (cmd == "log") {
      for (const auto& r : sim.RequestLog()) std::cout << r.group << " " << r.path << "\n";
    } else if (cmd == "mails") {
      for (const auto& m : sim.Mails())
        std::cout << m.from << " -> " << (m.to.empty() ? "" : m.to[0]) << ": " << m.subject << "\n" << m.body << "\n";
    } else if (cmd == "applications") {
      for (const auto& ap : sim.Applications())
        std::cout << ap.account << " " << ap.projectName << " 【" << ap.keyword << "】\n";
    } else if (cmd == "favourites") {
      for (int id : sim.Favourites(a)) std::cout << id << "\n";
    } else if (cmd == "reset")
      sim.Reset();
    else
      Help();
    std::cout.flush();
  }
  // Reached on quit, exit or a signal; the simulator is stopped before the program returns 0.
  sim.Stop();
  return 0;
}
