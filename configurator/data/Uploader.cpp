/*
 * Carries out one upload job. Execute dispatches on the command to an operation function, which
 * walks the devices with ForEachDevice, selects and connects to each one, and sends records
 * through the helpers here. Records are hex text: CutHexRecords splits it into records_,
 * BuildPacket turns each record into a write packet in packet_, and SendRecordList sends the
 * packets with retries. Report forwards each result to the listener and, in hidden mode, keeps the
 * first failure in returnValue_, which also stops the walk before further devices.
 */
#include "configurator/data/Uploader.h"

#include <algorithm>
#include <thread>

#include "configurator/data/AddressForms.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/HiddenMode.h"
#include "configurator/data/UploadOperations.h"
#include "scaleproto/HexRecord.h"

namespace configurator {
namespace {

// A record's header is 12 hex characters, that is, its first 6 bytes.
constexpr size_t kHeaderDigits = 12;

// The record length of a hex record: characters 9 to 12 as hex digits.
size_t RecordLength(std::string_view record) {
  // Read big-endian: the characters "0012" at offsets 8 to 11 give 18. The record must hold at
  // least kHeaderDigits characters.
  return size_t{scalelink::HexPairToByte(record.substr(8, 2))} << 8 |
         scalelink::HexPairToByte(record.substr(10, 2));
}

// The end-of-list marker a record text may carry.
constexpr std::string_view kEndOfList{"\0\0\r\n", 4};

// The socket layer's own checks accept every address: the ping was asked before.
bool AlreadyPinged(const std::string& /*address*/) {
  // Passed to ScaleConnection as its reachability check, so the connection does not ping again.
  return true;
}

}  // namespace

std::unique_ptr<scalelink::ScaleConnection> OpenScaleConnection(const std::string& address,
                                                                int port,
                                                                const UploaderTools& tools,
                                                                UploadCode& failure) {
  // A missing reachability function counts as no answer, just like a failed ping.
  if (!tools.reachable || !tools.reachable(address)) {
    failure = UploadCode::kNoAnswer;
    return nullptr;
  }
  auto connection = std::make_unique<scalelink::ScaleConnection>(
      address, port, scalelink::TraitsOf(0), false, AlreadyPinged, tools.timeouts);
  if (!connection->StartConnection()) {
    failure = UploadCode::kConnectionError;
    return nullptr;
  }
  return connection;
}

// address_ starts as the job's target, so an operation that never selects a device works on that
// address.
TUploader::TUploader(UploadJob job, UploaderTools tools, UploadListener& listener,
                     const std::atomic<bool>& cancelled, ConfiguratorLog* log)
    : job_(std::move(job)),
      tools_(std::move(tools)),
      listener_(listener),
      cancelled_(cancelled),
      log_(log),
      address_(job_.target),
      packet_(kPacketSize) {}

TUploader::~TUploader() {
  Disconnect();
}

void TUploader::Execute() {
  switch (job_.command) {
    case UploadCommand::kKeyboardLayouts:
      LoadKeyboardLayouts(*this);
      break;
    case UploadCommand::kLabelFormats:
      LoadLabelFormats(*this);
      break;
    case UploadCommand::kLogos:
      LoadLogos(*this);
      break;
    case UploadCommand::kScrollAndShop:
      LoadScrollAndShop(*this);
      break;
    case UploadCommand::kOperators:
      LoadOperators(*this);
      break;
    case UploadCommand::kClearGoods:
      ClearPlus(*this);
      break;
    case UploadCommand::kSyncTimeAll:
      SetTime(*this, TimeTargets::kAllDevices);
      break;
    case UploadCommand::kSyncTimeDevice:
      SetTime(*this, TimeTargets::kTargetDevice);
      break;
    case UploadCommand::kSearch:
      SearchScales(*this);
      break;
    case UploadCommand::kPictures:
      LoadPictures(*this, PictureAction::kLoad);
      break;
    case UploadCommand::kDeleteLogoPictures:
      LoadPictures(*this, PictureAction::kDelete);
      break;
    case UploadCommand::kHidden:
      LoadHidden(*this, {.scrollAndShop = LoadScrollAndShop,
                         .labelFormats = LoadLabelFormats,
                         .pictures = [](TUploader& uploader) {
                           LoadPictures(uploader, PictureAction::kLoad);
                         }});
      break;
    default:
      break;
  }
  // Whatever the command, including one with no case, the connection is closed and kFinished is
  // reported with address 0.
  Disconnect();
  listener_.Result(UploadCode::kFinished, 0);
}

void TUploader::ForEachDevice(const DeviceFilter& admit,
                              const std::function<void(const DeviceFields&)>& serve) {
  const auto& devices = job_.registry.devices;
  // The admitted devices are gathered first so that each progress call knows the total count.
  std::vector<const DeviceFields*> admitted;
  for (const auto& device : devices) {
    if (admit(device)) admitted.push_back(&device);
  }
  const int count = static_cast<int>(admitted.size());
  loopStopped_ = false;
  for (int position = 0; position < count; ++position) {
    // Checked before each device: a cancel, loopStopped_ or a hidden-mode failure lets the current
    // device finish and skips the rest.
    if (Cancelled() || loopStopped_ || (job_.hidden && returnValue_ != 0)) return;
    const DeviceFields& device = *admitted[static_cast<size_t>(position)];
    const auto number = IpToNumber(device.ip);
    // A device whose address cannot be turned into a number is announced with 0.
    listener_.DeviceStarted(number ? NumberToInAddr(*number) : 0, position + 1, count);
    serve(device);
    Disconnect();
  }
}

bool TUploader::TargetAdmits(const DeviceFields& device) const {
  // An empty target admits every device.
  return job_.target.empty() || device.ip == job_.target;
}

void TUploader::SelectDevice(const DeviceFields& device) {
  currentDevice_ = IpToNumber(device.ip).value_or(0);
  deviceType_ = device.deviceType;
  ftpMode_ = device.tcpFtpMode == 1;
  // With usePrefix no address is passed, so SetAddress builds one from the prefix and the number.
  SetAddress(Settings().usePrefix ? std::nullopt : std::optional(device.ip), currentDevice_);
}

void TUploader::SetAddress(const std::optional<std::string>& address, int64_t ipNumber) {
  // Only the last three decimal digits of the number are used. A number ending in 015 gives 15,
  // the port socketPort + 15 and, when no address is given, ipPrefix + ".15".
  const int lastOctet = static_cast<int>(ipNumber % 1000);
  port_ = Settings().socketPort + lastOctet;
  address_ = address ? *address : Settings().ipPrefix + "." + std::to_string(lastOctet);
}

bool TUploader::Connect(bool report) {
  // Any earlier connection is closed first, so a failed Connect leaves no connection open.
  Disconnect();
  UploadCode failure = UploadCode::kDone;
  connection_ = OpenScaleConnection(address_, port_, tools_, failure);
  if (connection_) return true;
  Log("no connection to " + address_ + ":" + std::to_string(port_) + ", code " +
      std::to_string(static_cast<int>(failure)));
  if (report) Report(failure);
  return false;
}

void TUploader::Disconnect() {
  if (connection_) connection_->CloseConnection();
  connection_.reset();
}

void TUploader::Report(UploadCode code) {
  // In hidden mode only the first failure is kept; later codes still reach the listener.
  if (job_.hidden && returnValue_ == 0 && IsUploadFailure(code)) {
    returnValue_ = static_cast<int>(code);
  }
  listener_.Result(code, NumberToInAddr(currentDevice_));
}

void TUploader::FailInHiddenMode(HiddenFailure failure) {
  // Unlike Report, this overwrites a failure that is already kept.
  if (job_.hidden) returnValue_ = static_cast<int>(failure);
}

std::filesystem::path TUploader::TemporaryFolder() const {
  return tools_.temporaryFolder.empty() ? platform::TemporaryDirectory(job_.registry.programFolder)
                                        : tools_.temporaryFolder;
}

void TUploader::Log(std::string_view text) const {
  if (log_ != nullptr) log_->Write(text);
}

bool TUploader::CutHexRecords(std::string_view text) {
  size_t position = 0;
  for (;;) {
    // A file of several lines has line ends between its records.
    position = text.find_first_not_of("\r\n", position);
    // Only line ends are left, so every record was whole.
    if (position == std::string_view::npos) return true;
    std::string_view rest = text.substr(position);
    if (rest.size() < kHeaderDigits) break;
    const size_t length = RecordLength(rest);
    // The length counts the header's 6 bytes plus the data bytes, at two characters per byte. A
    // length of 16 gives 12 + 20 = 32 characters; a length of 6 or less gives the header alone.
    const size_t recordSize = kHeaderDigits + (length > 6 ? 2 * (length - 6) : 0);
    if (recordSize > rest.size()) break;
    // Records are appended to whatever records_ already holds.
    records_.emplace_back(rest.substr(0, recordSize));
    position += recordSize;
  }
  // position + 1 is the position of the short record's start, counting characters from 1.
  Log("a record is cut short at character " + std::to_string(position + 1));
  Report(UploadCode::kInternalError);
  return false;
}

size_t TUploader::BuildPacket(std::string_view hexRecord) {
  // The whole buffer is zeroed so that no bytes of an earlier packet remain past the new one.
  std::fill(packet_.begin(), packet_.end(), 0);
  const bool wholeText =
      recordKind_ == RecordKind::kTimeAll || recordKind_ == RecordKind::kTimeDevice;
  // Time records are a raw packet body with no header, so their length is half the hex text. Other
  // records take the length from their header; since such a record is 2 * length characters, the
  // header's own bytes are sent too.
  const size_t length = wholeText                           ? hexRecord.size() / 2
                        : hexRecord.size() >= kHeaderDigits ? RecordLength(hexRecord)
                                                            : 0;
  // Room is needed for the command and file bytes in front. A failed record is reported here, and
  // SendRecordList then skips it.
  if (length == 0 || length + 2 > packet_.size() || 2 * length > hexRecord.size()) {
    Log("a record cannot be read: " + std::string(hexRecord.substr(0, kHeaderDigits)));
    Report(UploadCode::kInternalError);
    return 0;
  }
  packet_[0] = scalelink::kCommandWrite;
  packet_[1] = DataFile(recordKind_);
  scalelink::HexToBytes(hexRecord.substr(0, 2 * length), std::span(packet_).subspan(2, length));
  return length + 2;
}

UploadCode TUploader::CodeOf(Failure failure) {
  switch (failure) {
    case Failure::kSend:
      return UploadCode::kSendError;
    case Failure::kReceive:
      return UploadCode::kReceiveError;
    default:
      return UploadCode::kProtocolError;
  }
}

bool TUploader::SendRecordList() {
  for (const auto& record : records_) {
    // The end marker ends the list with success, even if records follow it.
    if (record == kEndOfList) return true;
    const size_t length = BuildPacket(record);
    // BuildPacket has already reported this record; the remaining records still go out.
    if (length == 0) continue;
    // kRecordRetries counts the retries after the first send, so a record goes out at most
    // kRecordRetries + 1 times, with a pause between tries.
    for (int retriesLeft = kRecordRetries;; --retriesLeft) {
      if (!Connected()) {
        Report(UploadCode::kSendError);
        return false;
      }
      // A failed send still waits for a reply: the scale may have taken it.
      const bool sent = connection_->Send(std::span(packet_).first(length));
      const scalelink::Reply reply = connection_->ReadReply(1);
      if (sent && reply.count > 0 && reply.value == scalelink::kReplyAck) break;
      // The failure of the last attempt decides the reported code: a failed send comes before a
      // silent read, and a silent read before a wrong reply.
      const Failure failure = !sent              ? Failure::kSend
                              : reply.count <= 0 ? Failure::kReceive
                                                 : Failure::kReply;
      if (retriesLeft == 0) {
        Report(CodeOf(failure));
        return false;
      }
      std::this_thread::sleep_for(tools_.timeouts.retryPause);
    }
  }
  return true;
}

bool TUploader::SendTextRecord(uint8_t file, std::string_view textRecord) {
  // A text record is a 12-character hex header followed by plain text. textRecord.size() + 2 - 6
  // is 2 + 6 + the text's length, which is the number of bytes the packet needs.
  if (textRecord.size() < kHeaderDigits || textRecord.size() + 2 - 6 > packet_.size()) {
    Report(UploadCode::kInternalError);
    return false;
  }
  const std::string_view text = textRecord.substr(kHeaderDigits);
  std::fill(packet_.begin(), packet_.end(), 0);
  packet_[0] = scalelink::kCommandWrite;
  packet_[1] = file;
  // Only the header is hex; the text after it is copied byte for byte starting at offset 8.
  scalelink::HexToBytes(textRecord.substr(0, kHeaderDigits), std::span(packet_).subspan(2, 6));
  std::copy(text.begin(), text.end(), packet_.begin() + 8);
  const auto packet = std::span(packet_).first(8 + text.size());
  // A read that fails costs two attempts: it is also a wrong reply.
  int attemptsLeft = kTextRecordAttempts;
  for (;;) {
    Failure failure = Failure::kReply;
    int cost = 1;
    if (!Connected() || !connection_->Send(packet)) {
      failure = Failure::kSend;
    } else {
      const scalelink::Reply reply = connection_->ReadReply(4);
      if (reply.count > 0 && reply.value == scalelink::kReplyAck) return true;
      if (reply.count <= 0) {
        failure = Failure::kReceive;
        cost = 2;
      }
    }
    // A send failure costs one attempt, like a wrong reply. With a budget of three, three wrong
    // replies end the loop, but two silent reads already do.
    attemptsLeft -= cost;
    if (attemptsLeft <= 0) {
      Report(CodeOf(failure));
      return false;
    }
    std::this_thread::sleep_for(tools_.timeouts.retryPause);
  }
}

bool TUploader::ClearFile(RecordKind kind) {
  const uint8_t packet[] = {scalelink::kCommandClear, ClearedFile(kind)};
  // A send or receive failure ends the clear at once. Only a reply other than ack or accepted is
  // tried again, up to kClearFileAttempts times in all.
  for (int attempt = 0; attempt < kClearFileAttempts; ++attempt) {
    if (!Connected() || !connection_->Send(packet)) {
      Report(UploadCode::kSendError);
      return false;
    }
    const scalelink::Reply reply = connection_->ReadReply(1);
    if (reply.count <= 0) {
      Report(UploadCode::kReceiveError);
      return false;
    }
    if (reply.value == scalelink::kReplyAck || reply.value == scalelink::kReplyAccepted) {
      return true;
    }
  }
  Report(UploadCode::kProtocolError);
  return false;
}

std::optional<uint8_t> TUploader::SendCommand(std::span<const uint8_t> command) {
  if (!Connected() || !connection_->Send(command)) return std::nullopt;
  const scalelink::Reply reply = connection_->ReadReply(1);
  if (reply.count <= 0) return std::nullopt;
  // The reply byte is returned as it came; the caller must tell an ack from a refusal.
  return static_cast<uint8_t>(reply.value);
}

void TUploader::ClearDeviceFile(RecordKind kind) {
  // Works on the uploader's current address instead of a selected device, recomputing the number
  // and port from it.
  currentDevice_ = IpToNumber(address_).value_or(0);
  SetAddress(address_, currentDevice_);
  if (!Connect(true)) return;
  // Clearing the label format file reports no kDone here; other kinds report kDone after a
  // successful clear.
  if (ClearFile(kind) && kind != RecordKind::kLabelFormats) Report(UploadCode::kDone);
  Disconnect();
}

void TUploader::DeletePictureRecords() {
  if (!Connected()) return;
  for (int slot = 1; slot <= kPictureSlots; ++slot) {
    // Slots are numbered from 1 and index slotsToDelete_ directly, so .at() throws unless it holds
    // at least kPictureSlots + 1 entries.
    if (!slotsToDelete_.at(static_cast<size_t>(slot))) continue;
    // Packed decimal: slot 12 gives 0x12.
    const auto bcdSlot = static_cast<uint8_t>(slot / 10 << 4 | slot % 10);
    for (uint8_t record = 0; record <= 6; ++record) {
      const uint8_t packet[] = {
          scalelink::kCommandDelete, scalelink::kFileImage, 0x00, bcdSlot, 0x00, record};
      // A failed send or a refused reply abandons that slot's remaining records and moves on to
      // the next slot; nothing is reported.
      if (!connection_->Send(packet)) break;
      const scalelink::Reply reply = connection_->ReadReply(4);
      if (reply.count <= 0 ||
          (reply.value != scalelink::kReplyAck && reply.value != scalelink::kReplyAccepted)) {
        break;
      }
    }
  }
}

UploadCode TUploader::FtpResultToCode(int ftpResult) {
  // Every result other than the four listed maps to kFtpError.
  switch (ftpResult) {
    case 0:
      return UploadCode::kDone;
    case 1008:
      return UploadCode::kFtpConnection;
    case 1009:
      return UploadCode::kFtpSession;
    case 1012:
      return UploadCode::kFtpTransfer;
    default:
      return UploadCode::kFtpError;
  }
}

uint8_t TUploader::DataFile(RecordKind kind) const {
  const DeviceModel model = ModelOf(deviceType_);
  switch (kind) {
    case RecordKind::kLabelFormat:
      return scalelink::kFileLabelFormat;
    case RecordKind::kScrollRows:
      return 0x3F;
    case RecordKind::kScrollSettings:
      return 0x40;
    case RecordKind::kLogo:
      return model.logoFile;
    case RecordKind::kKeys:
      return 0x41;
    case RecordKind::kLabelTexts:
      return scalelink::kFileLabelText;
    case RecordKind::kShopName:
      return 0x3D;
    case RecordKind::kOperators:
      return 0x44;
    case RecordKind::kTimeAll:
    case RecordKind::kTimeDevice:
      return scalelink::kFileDateTime;
    case RecordKind::kPictures:
      return model.pictureFile;
    case RecordKind::kLabelTexts5300:
      return 0xDB;
    // Kinds with no file here give 0.
    default:
      return 0;
  }
}

uint8_t TUploader::ClearedFile(RecordKind kind) const {
  switch (kind) {
    case RecordKind::kPluTexts:
      return 0x26;
    case RecordKind::kPlus:
      return scalelink::kFilePlu;
    case RecordKind::kLabelFormats:
      return scalelink::kFileLabelFormat;
    default:
      // Kinds with no clear of their own clear the file they are written to.
      return DataFile(kind);
  }
}

}  // namespace configurator
