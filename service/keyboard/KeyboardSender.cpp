/*
 * TSender wraps a scale link for sending a layout: Connect first, then groups and keys as records,
 * then Disconnect. Each key sends a key record, a picture path record under a new picture number,
 * a key-PLU record and, when SecondText is a positive number, a key link. Every record goes
 * through SendPacket, which leaves the reason for the last failure in failure_.
 */
#include "service/keyboard/KeyboardSender.h"

#include "service/keyboard/KeyboardLayout.h"

namespace keyboard {

using scalelink::StepResult;
using scalelink::TRecords;

TSender::TSender(std::string address, uint16_t port, int deviceType,
                 scalelink::LinkTimeouts timeouts)
    : link_(
          std::move(address), port, scalelink::TraitsOf(deviceType), false,
          [](const std::string&) { return true; }, timeouts) {}

bool TSender::Connect() {
  StepResult connected = link_.StartConnection();
  failure_ = connected.reason;
  return connected.done;
}

void TSender::Disconnect() {
  link_.CloseConnection();
}

bool TSender::ClearFile(uint8_t file) {
  return link_.DeleteScaleFile(file).done;
}

bool TSender::SendGroup(const scalelink::TGroupInfo& group) {
  return SendPacket(groups_, groups_.MakeGroupRecord(group, 0));
}

// Once a key link follows, its result replaces the key-PLU result, and the cp866 setting stays for
// every later key.
bool TSender::SendKey(const scalelink::TPluInfo& key) {
  if (!SendPacket(keys_, keys_.MakeKeyRecord(key))) return false;
  const int32_t picture = NextPictureNumber();
  if (!SendPacket(keyParts_, keyParts_.MakePicturePathRecord(picture, key.PictureFile))) {
    return false;
  }
  bool sent = SendPacket(keyParts_, keyParts_.MakeKeyPluRecord(key, picture));
  auto keyNumber = LayoutInteger(key.SecondText);
  if (!keyNumber || *keyNumber <= 0) return sent;
  // A key number marks a cp866 scale: so are its picture paths from here on.
  keyParts_.SetTextCoding(TRecords::TextCoding::kCp866);
  return SendPacket(keyParts_, keyParts_.MakeKeyLink(key.PluNumber, *keyNumber));
}

void TSender::UseCp866Names() {
  groups_.SetTextCoding(TRecords::TextCoding::kCp866);
  keys_.SetTextCoding(TRecords::TextCoding::kCp866);
}

// Numbers grow from the last one sent, skipping 255: after 254 comes 256.
int32_t TSender::NextPictureNumber() {
  // 255 is no picture number on the scale.
  if (++pictureNumber_ == 255) ++pictureNumber_;
  return pictureNumber_;
}

// made is false when the builder could not fit a number; the message names the record by its first
// 8 hex characters. A send or read failure ends at once, while any reply other than ack or
// accepted retries up to kPacketAttempts times.
bool TSender::SendPacket(TRecords& records, bool made) {
  if (!made) {
    failure_ = "число не помещается в запись " + records.Hex().substr(0, 8);
    return false;
  }
  auto packet = records.RecordBytes();
  for (int attempt = 0; attempt < kPacketAttempts; ++attempt) {
    if (!link_.Send(packet)) {
      failure_ = link_.SocketFailure().reason;
      return false;
    }
    scalelink::Reply reply = link_.ReadReply(1);
    if (reply.count < 0) {
      failure_ = link_.SocketFailure().reason;
      return false;
    }
    if (reply.value == scalelink::kReplyAck || reply.value == scalelink::kReplyAccepted) {
      return true;
    }
  }
  failure_ = "весы не приняли запись";
  return false;
}

}  // namespace keyboard
