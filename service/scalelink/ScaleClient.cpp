#include "service/scalelink/ScaleClient.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <optional>

#include "common/Cp1251.h"
#include "platform/Socket.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/Configurator.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/DeltaLoad.h"
#include "service/scalelink/DravoBase.h"
#include "service/scalelink/ImageHelper.h"
#include "service/scalelink/KeyList.h"
#include "service/scalelink/LabelHelper.h"
#include "service/scalelink/ListTransmission.h"
#include "service/scalelink/Mode1Base.h"
#include "service/scalelink/PluSettings.h"
#include "service/scalelink/ScaleTransport.h"
#include "service/scalelink/ShopName.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;
using runtime::kLogWarning;

constexpr int kImportOneByOne = 3;
const std::string kIndent(24, ' ');

// The batch let the files of the export folder in already; here only their
// size is bounded again, in megabytes of the settings.
platform::ReadRules ExportFileRules(int megabytes) {
  return {.maxBytes = static_cast<uint64_t>(std::max(megabytes, 1)) << 20,
          .refuseWhileWritten = false};
}

}  // namespace

// One run of Execute: the steps, what they share and the load's result code,
// which only Ends sets.
class TScaleClnt::Load {
 public:
  Load(const ScaleLoadArguments& arguments, const std::vector<std::string>& imageFiles);
  int32_t Execute();
  uint64_t BytesSent() const { return link_.BytesSent(); }

 private:
  // Takes the result of a step: a failure with a code becomes the load's code
  // and ends the load; the platform's reason goes to the log beside the step's lines.
  bool Ends(const StepResult& result);
  void RunSteps();
  bool PrepareKeyFiles();
  bool UploadOnlyImages();
  bool UploadOnlyLabels();
  bool TransmitLists();
  // A data load of records over TCP outside the keyboard modes, with DeltaLoads on.
  bool SendsOnlyChanges() const;
  DeltaLoadSettings DeltaSettings() const;
  void OpenModeDatabase();
  void LoadAfterLists();

  const ScaleLoadArguments& a_;
  importfile::UploadRecords lists_;
  const std::vector<std::string>& imageFiles_;
  Modes modes_;
  ScaleLog log_;
  media::FtpUploadSettings ftp_;
  PluSettings plu_;
  KeyListSettings keys_;
  CsvFileSet files_;
  std::optional<ConfiguratorRun> configurator_;
  ScaleConnection link_;
  std::optional<DeltaLoad> delta_;
  std::unique_ptr<ScaleTransport> transport_;
  // The keyboard mode of the load, when it has one, and its database.
  std::unique_ptr<TDravoBase> twoGroup_;
  std::unique_ptr<TMode1Base> range_;
  bool deleteAll_ = false;
  bool wrongCsvFormat_ = false;
  int32_t code_ = runtime::kResultOk;
};

TScaleClnt::Modes TScaleClnt::DeriveModes(const ScaleLoadArguments& a) {
  const ModelTraits& traits = TraitsOf(a.device.type);
  const bool oneByOne = a.engine.importType == kImportOneByOne;
  Modes modes;
  modes.csvMode = traits.csvRecords;
  modes.ftpMode = a.device.options.tcpFtp == 1;
  modes.twoGroupMode = traits.twoGroupKeyboard && oneByOne && !a.batch.mode4600ForceOff;
  modes.oneByOneBench = traits.oneByOneBench && oneByOne;
  modes.rangeMode = traits.rangeKeyboard &&
                    (a.engine.modeRanges.alphaRangeOn || a.engine.modeRanges.digitsRangeOn);
  if (modes.rangeMode) modes.twoGroupMode = modes.oneByOneBench = false;
  return modes;
}

TScaleClnt::Load::Load(const ScaleLoadArguments& arguments,
                       const std::vector<std::string>& imageFiles)
    : a_(arguments),
      lists_(arguments.lists),
      imageFiles_(imageFiles),
      modes_(DeriveModes(arguments)),
      log_(arguments.address),
      ftp_(arguments.ftp),
      plu_(PluSettings::From(arguments.engine, arguments.batch, arguments.device)),
      files_(arguments.temporaryDirectory, arguments.address, *TraitsOf(arguments.device.type).ftp),
      link_(arguments.address, arguments.port, TraitsOf(arguments.device.type), modes_.ftpMode,
            arguments.reachable, arguments.timeouts) {
  const runtime::EngineSettings& engine = a_.engine;
  const runtime::BatchSettings& batch = a_.batch;
  ftp_.port = engine.ports.scaleFtp;
  ftp_.timeout = std::chrono::seconds(batch.ftpTimeout);
  ftp_.deleteFtl5800File = engine.deleteFtl5800File;
  ftp_.imageSize150x180 = batch.imageSize150x180;
  ftp_.showButtonNumber = engine.sm5500ShowButtonNumber;
  ftp_.buttonNumberSize = engine.sm5500ButtonNumberSize;
  ftp_.temporaryDirectory = a_.temporaryDirectory;
  plu_.twoGroupMode = modes_.twoGroupMode;
  plu_.ftpMode = modes_.ftpMode;
  keys_ = {.ftpMode = modes_.ftpMode,
           .textToOem = batch.textToOem,
           .separator = plu_.line.separator,
           .sortAlpha = engine.sm5500SortAlpha,
           .searchGroup5800 = engine.searchGroup5800,
           .plcShortNameLength = engine.plcShortNameLength,
           .twoGroupMode = modes_.twoGroupMode,
           .rangeMode = modes_.rangeMode,
           .exportDir = batch.exportDir,
           .ftp = ftp_};
  if (SendsOnlyChanges()) delta_.emplace(log_, DeltaSettings());
  transport_ =
      MakeScaleTransport(modes_.ftpMode, link_, files_, plu_, ftp_, delta_ ? &*delta_ : nullptr);
}

bool TScaleClnt::Load::SendsOnlyChanges() const {
  return a_.batch.deltaLoads && imageFiles_.empty() && lists_.LabelFiles.empty() &&
         !modes_.ftpMode && !TraitsOf(a_.device.type).csvRecords && !modes_.twoGroupMode &&
         !modes_.rangeMode;
}

DeltaLoadSettings TScaleClnt::Load::DeltaSettings() const {
  const platform::LocalDateTime now = a_.clock();
  const std::chrono::sys_days today{std::chrono::year(now.year) /
                                    std::chrono::month(static_cast<unsigned>(now.month)) /
                                    std::chrono::day(static_cast<unsigned>(now.day))};
  return {.home = a_.home,
          .address = a_.address,
          .deleteFirst = a_.engine.deleteFirstFlag,
          .fullLoadDays = a_.batch.fullLoadDays,
          .today = today.time_since_epoch().count()};
}

int32_t TScaleClnt::Load::Execute() {
  const std::string& address = a_.address;
  if (a_.batch.useConfigurator) {
    log_.Raw("'UseConfigurator' is on (uploading marketname, label, pictures)", kLogMain);
    configurator_.emplace(ConfiguratorSettings{a_.home, a_.temporaryDirectory, a_.configuratorWait,
                                               a_.configuratorPoll},
                          address, log_);
    if (Ends(StepResult::Of(configurator_->RunConfigurator()))) {
      log_.Raw(
          "Uploading of market's name, label, pictures by configurator  failed on device" + address,
          kLogMain);
      return code_;
    }
    log_.Raw("Market name, label, pictures were uploded  by configurator succesfully on device " +
                 address,
             kLogMain);
  }
  if (modes_.csvMode) files_.DeleteOldFiles();
  log_.Raw(kIndent + "ScaleThread started " + address, kLogTrace);
  if (!IsKnownDeviceType(a_.device.type)) {
    link_.Log(
        " Неизвестный тип весов " + std::to_string(a_.device.type) + ": загрузка как для типа 0",
        kLogWarning);
  }
  bool normal = true;
  try {
    RunSteps();
  } catch (const std::exception& e) {
    link_.Log(std::string(" Error:") + e.what(), kLogError);
    if (code_ == runtime::kResultOk) Ends(StepResult::Failed(runtime::kResultInternalError));
    normal = false;
  }
  // The CSV files are closed after every line; only the connection stays open.
  link_.CloseConnection();
  if (normal) link_.Log(" finished", kLogTrace);
  return code_;
}

bool TScaleClnt::Load::Ends(const StepResult& result) {
  if (!result.done && !result.reason.empty()) link_.Log(" " + result.reason, kLogWarning);
  if (result.code == runtime::kResultOk) return false;
  code_ = result.code;
  return true;
}

// A database that does not open (locked by another load, or not made anew)
// leaves the data load as it is; the keyboard step fails later without
// touching the scale's keyboard.
void TScaleClnt::Load::OpenModeDatabase() {
  if (!plu_.loadLabels) return;
  const auto file = PluDatabase::FileOf(a_.home, a_.address);
  if (modes_.twoGroupMode) {
    twoGroup_ = std::make_unique<TDravoBase>(link_, plu_.pluRange, a_.batch.loadDravoTare);
    twoGroup_->OpenDatabase(file);
    link_.Log(" Dravo2Group mode", kLogTrace);
  } else if (modes_.rangeMode) {
    range_ = std::make_unique<TMode1Base>(
        log_,
        RangeModeSettings{a_.engine.modeRanges, a_.batch.textToOem, a_.engine.plcShortNameLength});
    range_->OpenDatabase(file);
    log_.Raw(kIndent + "ScaleThread " + a_.address + " " + "MODE_RANGES", kLogTrace);
  }
}

void TScaleClnt::Load::RunSteps() {
  OpenModeDatabase();
  if (modes_.ftpMode && !PrepareKeyFiles()) return;
  // Before the connection: a scale that cannot be reached gets a full load next time.
  if (delta_) delta_->Begin();
  link_.Log(" start connection", kLogTrace);
  if (StepResult connected = link_.StartConnection(); !connected) {
    Ends(connected);
    return;
  }
  link_.Log(" start connected", kLogTrace);
  if (!imageFiles_.empty()) {
    UploadOnlyImages();
    return;
  }
  if (!lists_.LabelFiles.empty()) {
    UploadOnlyLabels();
    return;
  }
  if (!TransmitLists()) return;
  LoadAfterLists();
  // A line the scale never got must not pass for loaded: the file goes to Badfiles
  // once everything else went, so the back office sees which file to mend.
  if (wrongCsvFormat_ && code_ == runtime::kResultOk) {
    Ends(StepResult::Failed(runtime::kResultWrongCsvFormat));
  }
}

bool TScaleClnt::Load::PrepareKeyFiles() {
  for (const auto& file : {files_.KeyFile(), files_.GroupFile()}) {
    if (!CsvFileSet::Create(file)) {
      runtime::Log("Не удалось создать файл " + file.string(), kLogError);
      Ends(StepResult::Failed(runtime::kResultCsvFileNotCreated));
      return false;
    }
  }
  if (lists_.KeyLines.empty()) return true;
  KeyListTransmitter keys(link_, keys_, &files_);
  StepResult sent = keys.TransmitKeyList(lists_.KeyLines);
  plu_.pluGroups = keys.PluGroups();
  return !Ends(sent);
}

bool TScaleClnt::Load::UploadOnlyImages() {
  link_.Log(" uploading images 1 ...", kLogTrace);
  TImageHelper images(link_, a_.batch.exportDir, ExportFileRules(a_.batch.maxPictureFileSize));
  bool uploaded = !Ends(images.UploadImages(imageFiles_));
  link_.Log(" uploading images 1 ... finished and exit - we upload only images", kLogTrace);
  return uploaded;
}

bool TScaleClnt::Load::UploadOnlyLabels() {
  link_.Log(" uploading labels ...", kLogTrace);
  const auto& names = lists_.LabelFiles;
  // f34 and f38, and the f35 file when the group has one.
  if (names.size() != 2 && names.size() != 3) {
    link_.Log(" a label load needs two or three label files, not " + std::to_string(names.size()),
              kLogError);
    Ends(StepResult::Failed(runtime::kResultLabelFileMissing));
  } else {
    const std::filesystem::path folder = a_.batch.exportDir;
    std::optional<std::filesystem::path> extra;
    if (names.size() == 3) extra = folder / names[2];
    try {
      TLabelHelper labels(link_, ExportFileRules(a_.batch.maxImportFileSize));
      Ends(labels.UploadLabel(folder / names[0], folder / names[1], extra));
    } catch (const std::exception& e) {
      link_.Log(std::string(" uploading labels: ") + e.what(), kLogError);
      Ends(StepResult::Failed(runtime::kResultLabelFileMissing));
    }
  }
  link_.Log(" uploading labels finished and exit - we upload only labels", kLogTrace);
  return code_ == runtime::kResultOk;
}

bool TScaleClnt::Load::TransmitLists() {
  PluDatabase* database = twoGroup_ ? static_cast<PluDatabase*>(twoGroup_.get()) : range_.get();
  ListSettings settings{a_.batch.thanksString, a_.batch.syncTimeWhenLoading, modes_.rangeMode,
                        database};
  ListTransmitter steps(link_, *transport_, plu_, settings, lists_, a_.clock);
  using Step = StepResult (ListTransmitter::*)();
  std::array<Step, 3> order{&ListTransmitter::TransmitPluList,
                            &ListTransmitter::TransmitDeletedList, &ListTransmitter::TransmitTime};
  // A database started afresh, for a new PluRange or in place of a file that
  // could not be read, asks for a fresh PLU file too.
  bool freshPluFile = (!modes_.rangeMode && a_.engine.deleteFirstFlag) ||
                      (twoGroup_ && twoGroup_->RangeChanged()) || (database && database->Rebuilt());
  // A delta leaves the scale holding exactly the file by deleting what the
  // file no longer names, once the records have gone.
  const bool deleteMissing = freshPluFile && delta_ && !delta_->Full();
  if (deleteMissing) freshPluFile = false;
  if (modes_.rangeMode || freshPluFile) std::swap(order[0], order[1]);
  if (freshPluFile) lists_.DeletedList = {"ALL"};
  StepResult lists;
  for (Step step : order) {
    if (deleteMissing && step == &ListTransmitter::TransmitDeletedList) {
      lists_.DeletedList = delta_->Missing();
    }
    lists = (steps.*step)();
    if (!lists) break;
    // The time comes last: the PLUs and the deletions have gone.
    if (delta_ && step == order[1]) delta_->Record();
  }
  if (delta_) delta_->LogCounts();
  deleteAll_ = steps.DeleteAll();
  wrongCsvFormat_ = steps.WrongCsvFormat();
  if (lists && !steps.Processed()) {
    link_.Log("HRes_FILEFORMAT - after trasmittPLUList", kLogTrace);
    Ends(StepResult::Failed(runtime::kResultFileReadError));
  } else if (!lists) {
    // A step that stopped without a code leaves the code of the last rejected
    // PLU line, if any; with none the load goes on.
    Ends(lists.code != runtime::kResultOk ? lists : StepResult::Of(steps.RejectedLineCode()));
  }
  if (code_ == runtime::kResultOk) return true;
  log_.Raw(kIndent + "ScaleThread " + a_.address +
               " failed TransmittPLUList or TransmitDeletedList or  TransmitTime. exit",
           kLogTrace);
  return false;
}

void TScaleClnt::Load::LoadAfterLists() {
  const bool loadLabels = plu_.loadLabels;
  if (twoGroup_) {
    link_.Log(" Mode of two group. Loading ...", kLogTrace);
    // The failing send's code, or 26: the file stays for another attempt.
    if (Ends(twoGroup_->LoadTwoGroupKeyboard())) {
      link_.Log(" Mode of two group. Failed. exit", kLogTrace);
      return;
    }
    link_.Log(" Mode of two group. Success", kLogTrace);
  } else if (range_) {
    link_.Log("  Loading ...", kLogTrace);
    if (Ends(range_->LoadRangeKeyboard(files_, plu_.pluGroups))) {
      link_.Log("  Failed. exit", kLogTrace);
      return;
    }
    link_.Log("  Success", kLogTrace);
  }
  if (a_.engine.loadShopName) {
    ShopNameSettings shop{a_.engine.fieldSeparator, a_.engine.shopNameFonts,
                          a_.engine.shopNameAlignment};
    if (Ends(transport_->LoadShopName(lists_.ShopLine, shop))) {
      link_.Log(" Loading shop name failed. Exit", kLogTrace);
      return;
    }
  }
  link_.Log(" Loading shop name - ok", kLogTrace);
  // An FTP load wrote its keys into the CSV files before connecting.
  if (TraitsOf(a_.device.type).twoGroupKeyboard && !modes_.twoGroupMode && !modes_.rangeMode &&
      loadLabels && !modes_.ftpMode && !lists_.KeyLines.empty()) {
    link_.Log(" TransmitKEYList ... ", kLogTrace);
    KeyListTransmitter keys(link_, keys_, &files_);
    if (Ends(keys.TransmitKeyList(lists_.KeyLines))) {
      link_.Log(" failed ", kLogTrace);
      return;
    }
  }
  Ends(transport_->Finish(deleteAll_));
}

TScaleClnt::TScaleClnt(ScaleLoadArguments arguments) : arguments_(std::move(arguments)) {
  Start();
}

TScaleClnt::TScaleClnt(ScaleLoadArguments arguments, std::vector<std::string> imageFiles)
    : arguments_(std::move(arguments)), imageFiles_(std::move(imageFiles)) {
  arguments_.lists = {};
  Start();
}

void TScaleClnt::Start() {
  thread_ = std::thread([this] {
    if (!platform::IsDottedIPv4(arguments_.address)) {
      // The address names files and is a program's argument: nothing else may pass.
      runtime::Log(kIndent + "ScaleThread " + common::Cp1251ToUtf8(arguments_.address) +
                       " is not a dotted IPv4 address; the load does not start",
                   kLogError);
      returnValue_ = runtime::kResultConnectionError;
      return;
    }
    try {
      Load load(arguments_, imageFiles_);
      returnValue_ = load.Execute();
      bytesSent_ = load.BytesSent();
    } catch (const std::exception& e) {
      runtime::Log(kIndent + "ScaleThread " + arguments_.address + " Error:" + e.what(), kLogError);
      returnValue_ = runtime::kResultInternalError;
    }
  });
}

int32_t TScaleClnt::WaitFor() {
  std::lock_guard lock(waitLock_);
  if (thread_.joinable()) thread_.join();
  return returnValue_;
}

TScaleClnt::~TScaleClnt() {
  WaitFor();
}

}  // namespace scalelink
