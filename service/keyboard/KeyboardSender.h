#pragma once

#include <cstdint>
#include <string>

#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/KeyRecords.h"

namespace keyboard {

// Where a layout reading puts its groups and keys.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual bool SendGroup(const scalelink::TGroupInfo& group) = 0;
  virtual bool SendKey(const scalelink::TPluInfo& key) = 0;
  // Names of groups and keys in cp866 from now on.
  virtual void UseCp866Names() {}
};

// Sends a keyboard's groups and keys to one scale over a TCP connection of its
// own, each as data-file records answered one by one.
class TSender : public KeySink {
 public:
  static constexpr int kPacketAttempts = 5;
  // The picture numbers of a layout start after this one.
  static constexpr int32_t kFirstPictureNumber = 100;

  TSender(std::string address, uint16_t port, int deviceType,
          scalelink::LinkTimeouts timeouts = {});

  bool Connect();
  void Disconnect();
  // Clears a whole data file of the scale.
  bool ClearFile(uint8_t file);
  bool SendGroup(const scalelink::TGroupInfo& group) override;
  // The key record, its picture path and its PLU record; and the key link when
  // the second text is a key number.
  bool SendKey(const scalelink::TPluInfo& key) override;
  void UseCp866Names() override;
  void RestartPictureNumbers() { pictureNumber_ = kFirstPictureNumber; }

  const scalelink::ScaleLog& Logger() const { return link_.Logger(); }
  // Why the last exchange failed, for the log.
  const std::string& Failure() const { return failure_; }

 private:
  // Sends the record the builder made last; the scale may refuse it five times.
  bool SendPacket(scalelink::TRecords& records, bool made);
  int32_t NextPictureNumber();

  scalelink::ScaleConnection link_;
  scalelink::TRecords groups_{scalelink::TRecords::TextCoding::kIso8859_5};
  scalelink::TRecords keys_{scalelink::TRecords::TextCoding::kIso8859_5};
  scalelink::TRecords keyParts_{scalelink::TRecords::TextCoding::kIso8859_5};
  int32_t pictureNumber_ = kFirstPictureNumber;
  std::string failure_;
};

}  // namespace keyboard
