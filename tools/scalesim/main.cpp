// zevra-scalesim: a simulated scale for rehearsing a load without one.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"
#include "tools/scalesim/ScaleSimulator.h"

namespace {

constexpr std::string_view kHelp = R"(zevra-scalesim - a simulated scale for the loading service

Usage: zevra-scalesim [options]

Listens like a scale, takes every packet the service sends (PLU records,
deletions, clears, date and time, texts), answers it and prints what it got:
the command, the file, the record number and the fields of each PLU record.
Stop it with Ctrl-C.

Options:
  --address A        listen on address A (default 127.0.0.91); repeat the option
                     to be several scales at once, e.g. 127.0.0.91 and 127.0.0.92
  --port N           TCP port of every address (default for each address 2000
                     + its last number: 2091 for 127.0.0.91, as the service
                     reaches scale 91 with the default SocketPort 2000)
  --reply R          how to answer: ack (06, the default), e2, e3 (memory full),
                     nak (15), silent (answer nothing), refuse (refuse every
                     connection)
  --ack-first N      answer the first N packets of each connection with 06
                     before --reply applies (e.g. --reply e3 --ack-first 100:
                     memory full after 100 records)
  --close-after K    answer K packets of each connection, then close the
                     connection when the next packet arrives
  --latency MS[:J]   answer each packet MS milliseconds after it came, plus a
                     random 0 to J ms, as a real scale does (a few to some tens
                     of ms a record); a packet that comes while the scale is
                     busy waits its turn. The default, 0, answers at once
  --search-reply K   how to answer the configurator's search query F7 4F: 0 (a
                     reply that reads as SM-80/300/500, the default), 1 (SM
                     100/5100) or e2 (SM-5000 BS)
  --codepage C       code page in which the texts are read: 866 (the default,
                     as most scales show them), 1251 or 8859-5 (DIGI SM 700/800)
  --transcript FILE  also write the transcript to FILE
  --help             this text

Rehearsing a load:
  1. Start the simulator:  zevra-scalesim --address 127.0.0.91
     It listens on port 2091, the port the service uses for scale number 91
     (SocketPort 2000 plus the device number).
  2. In ZEVRASMD.ini set COMMON IPAdress=127.0.0. and USEPREFIX=1, list the
     device in [Devices] as Scale1=91 with its type in [DeviceTypes], and set
     TcpFtp of the device to 0 in [ScaleConfigs].
  3. Put an import file for device 91 into the export directory. The service
     loads the simulator as it would load the scale; the transcript shows each
     record, and the service's result log shows the outcome.
  Answer with --reply e3 or --close-after to see how the service reports a
  full scale or a broken connection, and with --latency 10 (or 10:20, 10 to
  30 ms) to see a load take as long as it takes on a real scale.
)";

bool ParseNumber(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number of zero or more: "10x", an empty text and "-1" all fail.
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "MS" or "MS:JITTER", whole milliseconds.
bool ParseLatency(std::string_view text, scalesim::SimulatorOptions& options) {
  // Without a colon, substr(0, npos) is the whole text and the jitter stays 0. "10:" fails on its
  // empty jitter, and options change only when both parts parse.
  auto colon = text.find(':');
  int latency = 0;
  int jitter = 0;
  if (!ParseNumber(text.substr(0, colon), latency)) return false;
  if (colon != std::string_view::npos && !ParseNumber(text.substr(colon + 1), jitter)) {
    return false;
  }
  options.latency = std::chrono::milliseconds(latency);
  options.jitter = std::chrono::milliseconds(jitter);
  return true;
}

int LastOctet(const std::string& address) {
  int value = 0;
  // With no dot, rfind gives npos and npos + 1 wraps to 0, so the whole text is parsed. A text
  // that is no number leaves value at 0, so localhost gets port 2000.
  ParseNumber(std::string_view(address).substr(address.rfind('.') + 1), value);
  return value;
}

int Usage(const std::string& problem) {
  std::cerr << "zevra-scalesim: " << problem << "\nTry zevra-scalesim --help\n";
  // 2 is the exit status for a bad command line.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // This runs before any simulator thread starts; main later waits in WaitForControlRequest until
  // it is asked to stop.
  platform::BlockControlSignals();
  scalesim::SimulatorOptions options;
  // The built-in default address is dropped so that repeated --address options list only the given
  // ones; it is put back below when none is given.
  options.addresses.clear();
  // -1 means no --port was given, which gives each address its own port.
  int port = -1;
  std::string transcriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kHelp;
      return 0;
    }
    // Every option except --help takes a value.
    if (i + 1 >= argc) return Usage("missing value after " + std::string(option));
    std::string value = argv[++i];
    int number = 0;
    if (option == "--address") {
      options.addresses.push_back(value);
    } else if (option == "--port" && ParseNumber(value, number) && number <= 65535) {
      port = number;
    } else if (option == "--ack-first" && ParseNumber(value, number)) {
      options.ackFirst = number;
    } else if (option == "--close-after" && ParseNumber(value, number)) {
      // --close-after 0 closes each connection on its first packet.
      options.closeAfter = number;
    } else if (option == "--latency") {
      if (!ParseLatency(value, options)) {
        return Usage("bad latency " + value +
                     ": give MS or MS:JITTER in whole milliseconds, e.g. 10 or 10:5");
      }
    } else if (option == "--reply") {
      if (value == "ack")
        options.reply = scalesim::ReplyMode::kAck;
      else if (value == "e2")
        options.reply = scalesim::ReplyMode::kE2;
      else if (value == "e3")
        options.reply = scalesim::ReplyMode::kE3;
      else if (value == "nak")
        options.reply = scalesim::ReplyMode::kNak;
      else if (value == "silent")
        options.reply = scalesim::ReplyMode::kSilent;
      else if (value == "refuse")
        options.reply = scalesim::ReplyMode::kRefuse;
      else
        return Usage("unknown reply " + value);
    } else if (option == "--search-reply") {
      if (value == "0")
        options.searchReply = scalesim::SearchReply::kKind0;
      else if (value == "1")
        options.searchReply = scalesim::SearchReply::kKind1;
      else if (value == "e2")
        options.searchReply = scalesim::SearchReply::kE2;
      else
        return Usage("unknown search reply " + value);
    } else if (option == "--codepage") {
      if (value == "866")
        options.codePage = scalesim::TextCodePage::kCp866;
      else if (value == "1251")
        options.codePage = scalesim::TextCodePage::kCp1251;
      else if (value == "8859-5")
        options.codePage = scalesim::TextCodePage::kIso8859_5;
      else
        return Usage("unknown code page " + value);
    } else if (option == "--transcript") {
      transcriptPath = value;
    } else {
      return Usage("bad option " + std::string(option) + " " + value);
    }
  }
  if (options.addresses.empty()) options.addresses.push_back("127.0.0.91");

  std::ofstream file;
  if (!transcriptPath.empty()) {
    // The file is opened for appending, so the transcripts of earlier runs are kept.
    file.open(transcriptPath, std::ios::app);
    if (!file) return Usage("cannot write " + transcriptPath);
  }
  // Each simulator serialises only its own transcript lines, so this shared lock keeps the lines
  // of several simulators from mixing; endl flushes each line.
  std::mutex lock;
  options.transcript = [&file, &lock](const std::string& line) {
    std::lock_guard guard(lock);
    std::cout << line << std::endl;
    if (file.is_open()) file << line << std::endl;
  };

  // One simulator for all addresses on a given port, else one per address on its own port.
  std::vector<scalesim::SimulatorOptions> scales;
  if (port >= 0) {
    // Port 0 gives every address a free port of its own.
    options.port = static_cast<uint16_t>(port);
    // With --port, one simulator serves all addresses, and their connections share one count.
    scales.push_back(options);
  } else {
    for (const auto& address : options.addresses) {
      scales.push_back(options);
      scales.back().addresses = {address};
      scales.back().port = static_cast<uint16_t>(2000 + LastOctet(address));
    }
  }
  // Declared after file and lock, so on every return the simulators are destroyed first and their
  // threads joined before the transcript callback's captures go away.
  std::vector<std::unique_ptr<scalesim::ScaleSimulator>> simulators;
  for (const auto& scale : scales) {
    simulators.push_back(std::make_unique<scalesim::ScaleSimulator>(scale));
    std::string error;
    if (!simulators.back()->Start(error)) {
      std::cerr << "zevra-scalesim: " << error << "\n";
      // Simulators already started are stopped by their destructors as main returns.
      return 1;
    }
  }
  platform::WaitForControlRequest();
  // Clearing runs each destructor, which stops the simulator and joins its threads.
  simulators.clear();
  return 0;
}
