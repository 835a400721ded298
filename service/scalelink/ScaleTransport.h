#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scaleproto/FtpUploader.h"
#include "scaleproto/RecordWriter.h"
#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/CsvPluWriter.h"
#include "service/scalelink/DeltaLoad.h"
#include "service/scalelink/ListRecords.h"
#include "service/scalelink/PluRecordBuilder.h"
#include "service/scalelink/PluSettings.h"
#include "service/scalelink/ShopName.h"

namespace scalelink {

// How the data of a load reaches the scale: records over the TCP connection, or
// CSV files that go by FTP at the end. A load chooses one, once
// (MakeScaleTransport); what differs between models inside a transport comes
// from the model's traits.
class ScaleTransport {
 public:
  virtual ~ScaleTransport() = default;

  // Before the first PLU.
  virtual StepResult StartPlus() = 0;
  // One PLU the builder made from the line of the given index.
  virtual StepResult SendPlu(const PluRecordBuilder& builder, size_t index,
                             std::string_view line) = 0;
  // After the last PLU: the thanks text, when there is one, and the flexi-barcode definition.
  virtual StepResult EndPlus(const std::optional<std::string>& thanksText, bool flexiBarcode) = 0;
  // A deletion of the PLU written with eight digits, and of every PLU.
  virtual StepResult DeletePlu(std::string_view pluDigits) = 0;
  virtual StepResult DeleteAll() = 0;
  // The time; nothing when the time line could not be read.
  virtual StepResult SendTime(const std::optional<ScaleTime>& time) = 0;
  virtual StepResult LoadShopName(std::string_view shopLine, const ShopNameSettings& settings) = 0;
  // After the last step: what was written goes to the scale.
  virtual StepResult Finish(bool deleteAll) = 0;
};

// Records over the connection. Models that take CSV text send their PLU lines
// as records with their texts after them, and keep deletions in the load's PLU
// file; the RM-5800 takes its time as a file by FTP. With a delta load, a PLU
// record the scale holds already is left out, and what the scale took is told to it.
class TcpRecordTransport : public ScaleTransport {
 public:
  TcpRecordTransport(ScaleConnection& link, const CsvFileSet& files, const PluSettings& settings,
                     media::FtpUploadSettings upload, DeltaLoad* delta = nullptr);

  StepResult StartPlus() override;
  StepResult SendPlu(const PluRecordBuilder& builder, size_t index, std::string_view line) override;
  StepResult EndPlus(const std::optional<std::string>& thanksText, bool flexiBarcode) override;
  StepResult DeletePlu(std::string_view pluDigits) override;
  StepResult DeleteAll() override;
  StepResult SendTime(const std::optional<ScaleTime>& time) override;
  StepResult LoadShopName(std::string_view shopLine, const ShopNameSettings& settings) override;
  StepResult Finish(bool deleteAll) override;

 private:
  StepResult SendPluPacket(std::span<const uint8_t> packet);
  // One packet and its one-byte reply; fails with code 1 or 3 and the step's log lines.
  struct ExchangeTexts {
    std::string_view sendLog, sendSocketError, readLog, readSocketError, protocolLog;
  };
  StepResult Exchange(std::span<const uint8_t> packet, const ExchangeTexts& texts);
  StepResult SendDeletion();

  ScaleConnection& link_;
  const CsvFileSet& files_;
  CsvPluWriter writer_;
  RecordWriter csvRecord_;  // the PLU record of a CSV model, one buffer for the load
  media::FtpUploadSettings upload_;
  DeltaLoad* delta_;
  // Deletions go one by one (F3) until an "ALL" clears the file (F2), for
  // itself and every deletion after it.
  uint8_t deletion_[6] = {kCommandDelete, kFilePlu};
  size_t deletionLength_ = 6;
};

// CSV files in the temporary folder, uploaded by FTP at the end; the time
// goes at once as the model's time file. A model without CSV text still sends
// its deletions and shop name as records.
class CsvFileTransport : public ScaleTransport {
 public:
  CsvFileTransport(ScaleConnection& link, const CsvFileSet& files, const PluSettings& settings,
                   media::FtpUploadSettings upload);

  StepResult StartPlus() override;
  StepResult SendPlu(const PluRecordBuilder& builder, size_t index, std::string_view line) override;
  StepResult EndPlus(const std::optional<std::string>& thanksText, bool flexiBarcode) override;
  StepResult DeletePlu(std::string_view pluDigits) override;
  StepResult DeleteAll() override;
  StepResult SendTime(const std::optional<ScaleTime>& time) override;
  StepResult LoadShopName(std::string_view shopLine, const ShopNameSettings& settings) override;
  StepResult Finish(bool deleteAll) override;

 private:
  ScaleConnection& link_;
  const CsvFileSet& files_;
  CsvPluWriter writer_;
  media::FtpUploadSettings upload_;
  TcpRecordTransport records_;
};

// The transport of a load: CSV files when the device is loaded by FTP, else
// records, left out where the delta load finds them unchanged.
std::unique_ptr<ScaleTransport> MakeScaleTransport(bool ftpMode, ScaleConnection& link,
                                                   const CsvFileSet& files,
                                                   const PluSettings& settings,
                                                   media::FtpUploadSettings upload,
                                                   DeltaLoad* delta = nullptr);

}  // namespace scalelink
