/*
 * Sets up each uploader test. It provides a registry snapshot whose devices are added by octet,
 * uploader tools with short timeouts, a fixed clock, a reachability check driven by unreachable_,
 * and scale simulators owned per octet. Run builds a TUploader over these, executes it on the test
 * thread and returns a Recorder holding the start lines and result codes it was given. FakeFtp
 * records each file's content at the moment of the call and returns a result the test can set.
 */
#pragma once

// The direct uploader's test frame: simulated scales on 127.30.0.N, port
// 2000 + N, a listener that records what was reported and an FTP side that
// records what it was asked.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/data/AddressForms.h"
#include "configurator/data/Uploader.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::testing {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using scalelink::testing::Hex;
using Clock = std::chrono::steady_clock;

// The same prefix feeds both the registry's ipPrefix and Ip, so registered devices and simulator
// addresses match.
inline constexpr const char* kPrefix = "127.30.0";

inline std::string Ip(int octet) {
  return std::string(kPrefix) + "." + std::to_string(octet);
}

// Copies the characters of text as they are, with no terminator added.
inline Bytes AsBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// One code reported, with the device it names.
struct Reported {
  UploadCode code;
  std::string device;  // dotted, empty for none
  // The defaulted comparison lets EXPECT_EQ compare code and device together, and PrintTo shows a
  // mismatch as code@device.
  bool operator==(const Reported&) const = default;
};

inline void PrintTo(const Reported& reported, std::ostream* out) {
  *out << static_cast<int>(reported.code) << "@" << reported.device;
}

// Records the progress of an upload run on the test's thread.
class Recorder final : public UploadListener {
 public:
  // Each start becomes one line of the form "address position/count".
  void DeviceStarted(quint32 packedAddress, int position, int count) override {
    started.push_back(InAddrToText(packedAddress) + " " + std::to_string(position) + "/" +
                      std::to_string(count));
  }
  void Result(UploadCode code, quint32 packedAddress) override {
    // A packed address of 0 is stored as an empty device, for codes that name no device.
    reported.push_back({code, packedAddress == 0 ? "" : InAddrToText(packedAddress)});
  }

  std::vector<std::string> started;
  std::vector<Reported> reported;
};

// Records what the FTP side was asked, with the file as it was then.
class FakeFtp final : public ScaleFtp {
 public:
  // Adds one Call per file, reading the local file during the call so that its content is kept as
  // it stood then.
  int Put(const CommonSettings& /*settings*/, const std::string& address, int deviceType,
          int operation, const std::vector<FtpFile>& files) override {
    for (const auto& file : files) {
      puts.push_back(
          {address, deviceType, operation, file.remote, testsupport::ReadFileBytes(file.local)});
    }
    return result;
  }
  // In delete mode the content is left empty and the local file is not read.
  int PutImages(const CommonSettings& /*settings*/, const std::string& address, int deviceType,
                const std::vector<FtpFile>& files, bool deleteMode) override {
    for (const auto& file : files) {
      images.push_back({address, deviceType, deleteMode, file.remote,
                        deleteMode ? std::string() : testsupport::ReadFileBytes(file.local)});
    }
    return result;
  }

  struct Call {
    std::string address;
    int deviceType;
    int operation;
    std::string remote;
    std::string content;
    bool operator==(const Call&) const = default;
  };
  struct ImageCall {
    std::string address;
    int deviceType;
    bool deleteMode;
    std::string remote;
    std::string content;
    bool operator==(const ImageCall&) const = default;
  };
  // Returned unchanged by every Put and PutImages, so a test can make the FTP side fail.
  int result = 0;
  std::vector<Call> puts;
  std::vector<ImageCall> images;
};

class UploaderTest : public ::testing::Test {
 protected:
  // Reachability is answered from unreachable_ alone. The 300ms receive timeout and 10ms retry
  // pause keep silent or failing scales quick. The clock always returns the same moment, so
  // anything stamped with local time repeats from run to run.
  UploaderTest() {
    registry_.programFolder = temp_ / "program";
    std::filesystem::create_directories(registry_.programFolder);
    std::filesystem::create_directories(temp_ / "tmp");
    registry_.settings.ipPrefix = kPrefix;
    tools_.reachable = [this](const std::string& address) {
      return !unreachable_.contains(address);
    };
    tools_.timeouts.connect = 2s;
    tools_.timeouts.send = 2s;
    tools_.timeouts.receive = 300ms;
    tools_.timeouts.retryPause = 10ms;
    tools_.clock = [] { return platform::LocalDateTime{2024, 3, 5, 9, 7, 41, 0}; };
    tools_.temporaryFolder = temp_ / "tmp";
  }

  // A device at prefix.octet named "Scale N", with FTP mode 0 unless given.
  void AddDevice(int octet, int type, int ftpMode = 0) {
    DeviceFields device;
    device.ip = Ip(octet);
    device.name = "Scale " + std::to_string(octet);
    device.deviceType = type;
    device.tcpFtpMode = ftpMode;
    registry_.devices.push_back(device);
  }

  // A simulated scale at prefix.octet, port 2000 + octet.
  scalesim::ScaleSimulator& Scale(int octet, scalesim::SimulatorOptions options = {}) {
    // The address and port are always overwritten, so a caller's options set only the scale's
    // behaviour.
    options.addresses = {Ip(octet)};
    options.port = static_cast<uint16_t>(2000 + octet);
    // Replaces and destroys any simulator already at this octet.
    scales_[octet] = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    // A failed start is recorded with EXPECT rather than ASSERT, and the simulator is returned
    // anyway.
    EXPECT_TRUE(scales_[octet]->Start(error)) << error;
    return *scales_[octet];
  }
  // Only two devices: one of the type at octet, whose scale answers with
  // reply (none: no ping answer), and a plain scale at octet + 1.
  void FailingThenPlainScale(int octet, int type, std::optional<scalesim::ReplyMode> reply) {
    // Clears all three so the helper can be called again for each case in a loop.
    registry_.devices.clear();
    scales_.clear();
    unreachable_.clear();
    AddDevice(octet, type);
    AddDevice(octet + 1, 0);
    if (reply) {
      scalesim::SimulatorOptions options;
      options.reply = *reply;
      Scale(octet, options);
    } else {
      unreachable_.insert(Ip(octet));
    }
    Scale(octet + 1);
  }
  std::vector<Bytes> PacketsOf(int octet) const {
    std::vector<Bytes> packets;
    // at() throws if no simulator was started at that octet.
    for (const auto& packet : scales_.at(octet)->Packets()) packets.push_back(packet.bytes);
    return packets;
  }

  Recorder Run(UploadCommand command, const std::string& target = {}) {
    Recorder recorder;
    // Execute runs to completion before it returns, so the recorder holds the whole run.
    // cancelled_ is shared with the uploader.
    TUploader uploader({command, target, registry_, false}, tools_, recorder, cancelled_);
    uploader.Execute();
    return recorder;
  }

  // Declared first, so it is destroyed after the simulators and every other member.
  testsupport::TempDir temp_;
  RegistrySnapshot registry_;
  UploaderTools tools_;
  std::set<std::string> unreachable_;
  std::atomic<bool> cancelled_ = false;
  std::map<int, std::unique_ptr<scalesim::ScaleSimulator>> scales_;
};

}  // namespace configurator::testing
