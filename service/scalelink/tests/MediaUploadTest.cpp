/*
 * Runs picture and label uploads through the scale client against a simulated scale, then checks
 * the exact packets the scale received, the result code and the service log. Each test writes
 * files into an export directory under a temporary directory, builds load arguments that point at
 * the simulator's port, runs one load to its end, and inspects the packets the simulator
 * collected. A picture name carries its picture number after a lowercase img. Label files go in
 * this order: a format file, a texts file and an optional extra texts file.
 */
#include <gtest/gtest.h>

#include "service/runtime/ResultCode.h"
#include "service/scalelink/ImageHelper.h"
#include "service/scalelink/LabelHelper.h"
#include "service/scalelink/ScaleClient.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::Hex;
using testing::ServiceLogCapture;
using testing::SimulatedScale;

// Start of every expected log line: 24 spaces, then the thread name with the scale's address as
// the service writes it.
const std::string kPrefix = std::string(24, ' ') + "ScaleThread 127.0.0.91";

Bytes PixelsOf(const Bytes& bmp) {
  // Keeps only the bytes from the pixel offset on. For a 128 x 64 one-bit picture that is 16 bytes
  // per row x 64 rows = 1024 bytes.
  return Bytes(bmp.begin() + testsupport::kOneBitBmpPixelOffset, bmp.end());
}

// A label record as hex text: number, L, 0000 and the data bytes.
std::string LabelRecord(int number, const std::string& dataHex) {
  char header[13];
  // The length counts 8 header bytes plus the data: 8 number digits and 4 length digits make 6
  // bytes, and 0000 adds two more. LabelRecord(1, "8F80") gives 00000001000A00008F80, and 13 chars
  // hold the 12 digits and the terminator.
  std::snprintf(header, sizeof header, "%08d%04X", number,
                static_cast<unsigned>(8 + dataHex.size() / 2));
  return header + std::string("0000") + dataHex;
}

class MediaUploadTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so dir_ and exportDir_, declared in that order, are already
  // valid paths.
  MediaUploadTest() { fs::create_directories(exportDir_); }

  ScaleLoadArguments Arguments(int type) {
    ScaleLoadArguments a;
    a.engine.importType = 1;
    a.batch.exportDir = exportDir_.string();
    a.device.type = type;
    a.address = SimulatedScale::kAddress;
    // Reads the port of the simulator held at this moment, so a test that swaps scale_ before a
    // load sends to the new one.
    a.port = scale_->Port();
    a.home = dir_.Path();
    a.temporaryDirectory = dir_.Path();
    a.reachable = testing::AlwaysReachable;
    a.timeouts = testing::ShortTimeouts();
    return a;
  }

  int32_t LoadPictures(const std::vector<std::string>& names) {
    // Uses device type 0 and passes the names to the client's constructor. WaitFor returns the
    // load's result code.
    return TScaleClnt(Arguments(0), names).WaitFor();
  }

  int32_t LoadLabels(const std::vector<std::string>& names, int type = 0) {
    ScaleLoadArguments a = Arguments(type);
    a.lists.LabelFiles = names;
    return TScaleClnt(std::move(a)).WaitFor();
  }

  void Put(const std::string& name, const Bytes& bytes) {
    testsupport::WriteFileBytes(exportDir_ / name, std::string(bytes.begin(), bytes.end()));
  }
  void Put(const std::string& name, const std::string& text) {
    testsupport::WriteFileBytes(exportDir_ / name, text);
  }

  testsupport::TempDir dir_;
  fs::path exportDir_ = dir_ / "export";
  ServiceLogCapture log_;
  std::unique_ptr<SimulatedScale> scale_ = std::make_unique<SimulatedScale>();
};

TEST_F(MediaUploadTest, APictureIsOneImageRecordOfAllItsPixelBytes) {
  const Bytes small = testsupport::BmpFile(128, 64, 1);  // 1024 pixel bytes
  const Bytes large =
      testsupport::BmpFile(640, 120, 1);  // 9600 pixel bytes: more than the old 1024
  Put("img12.bmp", small);
  Put("img5.bmp", large);

  EXPECT_EQ(LoadPictures({"img12.bmp", "img5.bmp"}), 0);

  auto packets = scale_->Bytes();
  // One packet per picture, and each picture goes whole: the 9600 pixel bytes are not split.
  ASSERT_EQ(packets.size(), 2u);
  // Byte 3 holds picture number 12 as 12. The next two bytes are the length 0x0407 = 1031 = 7 +
  // 1024, so the packet is 9 + 1024 = 1033 bytes.
  Bytes first = Hex("F1 37 00 12 00 00 04 07 08");
  first.insert(first.end(), small.begin() + testsupport::kOneBitBmpPixelOffset, small.end());
  EXPECT_EQ(packets[0], first);
  EXPECT_EQ(packets[0].size(), 1033u);
  Bytes second = Hex("F1 37 00 05 00 00 25 87 08");  // L = 7 + 9600
  auto pixels = PixelsOf(large);
  second.insert(second.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(packets[1], second);
}

TEST_F(MediaUploadTest, PicturesThatAreNotTakenAreSkippedAndTheLoadEndsWith3001) {
  const Bytes good = testsupport::BmpFile(128, 64, 1);
  Put("img1.bmp", good);
  Put("img2.bmp", testsupport::BmpFile(16, 16, 24));
  Put("img3.bmp",
      testsupport::BmpFile(1024, 100, 1));  // 12800 pixel bytes: no record takes them whole
  Put("img4.bmp", good);

  // img2 and img3 are skipped with a log line, img1 and img4 are still sent, and the load ends
  // with the picture error code.
  EXPECT_EQ(LoadPictures({"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"}),
            runtime::kResultPictureError);

  auto packets = scale_->Bytes();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0][3], 0x01);
  EXPECT_EQ(packets[1][3], 0x04);
  EXPECT_TRUE(
      log_.Contains(kPrefix + " picture img2.bmp is not sent: not a 1-bit uncompressed BMP"));
  EXPECT_TRUE(log_.Contains(kPrefix +
                            " picture img3.bmp is not sent: 12800 pixel bytes, more than one "
                            "record takes (10235)"));
}

TEST_F(MediaUploadTest, ANameWithoutAPictureNumberStopsTheLoadBeforeAnythingIsSent) {
  Put("img1.bmp", testsupport::BmpFile(128, 64, 1));
  // The parser refuses each of these names: another prefix, no digits, zero, uppercase and five
  // digits.
  for (const char* name : {"pic5.bmp", "img.bmp", "img0.bmp", "IMG5.bmp", "img10000.bmp"}) {
    EXPECT_EQ(LoadPictures({"img1.bmp", name}), runtime::kResultPictureNumber) << name;
  }
  // scale_ is kept over all five loads, so an empty list shows that no load sent even the valid
  // img1.
  EXPECT_TRUE(scale_->Packets().empty());
}

TEST_F(MediaUploadTest, PictureNumbers) {
  EXPECT_EQ(PictureNumberOf("img5.bmp"), 5);
  EXPECT_EQ(PictureNumberOf("img9999"), 9999);
  EXPECT_EQ(PictureNumberOf("img0012_1.bmp"), 12);
  EXPECT_FALSE(PictureNumberOf("img"));
  EXPECT_FALSE(PictureNumberOf("Img5.bmp"));
}

TEST_F(MediaUploadTest, ALabelGroupGoesAsFormatThenTextsThenExtraTexts) {
  // 0x45E = 1118 counts the record's own 6 header bytes, leaving 1112 data bytes of AA. With F1 34
  // in front, the packet is 1120 bytes.
  const std::string format = "00000001045E" + std::string(2 * (0x45E - 6), 'A');
  const std::string texts = LabelRecord(1, "8F80") + LabelRecord(2, "4142") + LabelRecord(3, "");
  Put("f34a.dat", format + "\r\n");
  Put("f38a.dat", texts + "\r\n");
  Put("f35a.dat", LabelRecord(7, "31"));

  // The format goes in F1 34. Each text record of f38a and of f35a goes alike in its own F1 38
  // packet, in file order.
  EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat", "f35a.dat"}), 0);

  auto packets = scale_->Bytes();
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(packets[0].size(), 1120u);
  EXPECT_EQ(Bytes(packets[0].begin(), packets[0].begin() + 8), Hex("F1 34 00 00 00 01 04 5E"));
  EXPECT_EQ(packets[0].back(), 0xAA);
  EXPECT_EQ(packets[1], Hex("F1 38 00 00 00 01 00 0A 00 00 8F 80"));
  EXPECT_EQ(packets[2], Hex("F1 38 00 00 00 02 00 0A 00 00 41 42"));
  // Record 3 has no data, so its length is 8 and the packet is the header only.
  EXPECT_EQ(packets[3], Hex("F1 38 00 00 00 03 00 08 00 00"));
  EXPECT_EQ(packets[4], Hex("F1 38 00 00 00 07 00 09 00 00 31"));
}

TEST_F(MediaUploadTest, TheSm700TakesItsLabelTextsInIso8859) {
  Put("f34a.dat", LabelRecord(1, "8F80"));
  Put("f38a.dat", LabelRecord(1, "8F80") + LabelRecord(2, "41a0"));

  // Device type 5 turns text bytes 8F 80 into BF B0 and A0 into D0, and leaves 41 as it is. The
  // format record keeps its bytes.
  EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat"}, 5), 0);

  auto packets = scale_->Bytes();
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0], Hex("F1 34 00 00 00 01 00 0A 00 00 8F 80")) << "formats stay";
  EXPECT_EQ(packets[1], Hex("F1 38 00 00 00 01 00 0A 00 00 BF B0"));
  EXPECT_EQ(packets[2], Hex("F1 38 00 00 00 02 00 0A 00 00 41 D0"));
}

TEST_F(MediaUploadTest, EveryBadLabelFileEndsWithItsCodeAndSendsNothingOfItself) {
  const std::string good = LabelRecord(1, "4142");
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"odd length", good + "4"},
      {"length past the line", good + "000000020030"
                                      "0000"
                                      "4142"},
      {"length 0",
       "000000010000"
       "0000"
       "4142"},
      {"length shorter than its header",
       "000000010004"
       "0000"},
      {"header cut", "0000000100"},
      {"more than one packet takes", "000000012803" + std::string(2 * (0x2803 - 6), '0')},
  };
  // scale_ is renewed once per case only, so counts add up within a case. The texts load leaves 1
  // packet, and the extra load adds format and texts for 3.
  for (int type : {0, 5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", device type " + std::to_string(type));
      scale_ = std::make_unique<SimulatedScale>();
      Put("f34a.dat", c.text);
      Put("f38a.dat", good);
      EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat"}, type), runtime::kResultLabelFormat34);
      EXPECT_TRUE(scale_->Packets().empty());

      Put("f34a.dat", good);
      Put("f38a.dat", c.text);
      EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat"}, type), runtime::kResultLabelFormat38);
      EXPECT_EQ(scale_->Bytes().size(), 1u) << "the format only";

      Put("f38a.dat", good);
      Put("f35a.dat", c.text);
      EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat", "f35a.dat"}, type),
                runtime::kResultLabelFormat35);
      EXPECT_EQ(scale_->Bytes().size(), 3u) << "format and texts, nothing of the extra file";
    }
  }
  EXPECT_TRUE(
      log_.Contains(kPrefix + " label file f35a.dat cannot be read or holds no whole records"));
}

TEST_F(MediaUploadTest, ANonHexDigitIsSentAsZeroAndAMissingExtraFileIsNoFault) {
  // G is not a hex digit and becomes 0, so 4G42 goes as 40 42. f35a.dat was never written, and the
  // load still returns 0.
  Put("f34a.dat", LabelRecord(1, "4G42"));
  Put("f38a.dat", LabelRecord(1, "41"));
  EXPECT_EQ(LoadLabels({"f34a.dat", "f38a.dat", "f35a.dat"}), 0);
  auto packets = scale_->Bytes();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], Hex("F1 34 00 00 00 01 00 0A 00 00 40 42"));
}

TEST_F(MediaUploadTest, RefusalsAreRetriedFiveTimesOverTheWholeUpload) {
  struct Case {
    bool labels;
    const char* line;
  };
  for (const auto& c : {Case{false, "SOCKETERROR in TImageHelper.UploadObject(3)"},
                        Case{true, "SOCKETERROR in TImageHelper.UploadObject(6)"}}) {
    SCOPED_TRACE(c.line);
    scalesim::SimulatorOptions options;
    // The simulator accepts the first packet and refuses every later one. The refused packet is
    // tried six times in all before the load ends with the socket error.
    options.reply = scalesim::ReplyMode::kE2;
    options.ackFirst = 1;
    scale_ = std::make_unique<SimulatedScale>(options);
    Put("img1.bmp", testsupport::BmpFile(128, 64, 1));
    Put("img2.bmp", testsupport::BmpFile(128, 64, 1));
    Put("f34a.dat", LabelRecord(1, "41"));
    Put("f38a.dat", LabelRecord(1, "41"));
    int32_t code =
        c.labels ? LoadLabels({"f34a.dat", "f38a.dat"}) : LoadPictures({"img1.bmp", "img2.bmp"});
    EXPECT_EQ(code, runtime::kResultSocketError);
    EXPECT_EQ(scale_->Packets().size(), 1u + 6u) << "one accepted, then the first try and 5 more";
    EXPECT_TRUE(log_.Contains(kPrefix + " " + c.line));
  }
}

TEST(SplitLabelRecordsTest, LineBreaksBetweenRecordsArePassedOver) {
  // Records come back without the F1 xx prefix. Each record's length is 9 = 8 header bytes + 1
  // data byte.
  auto records = SplitLabelRecords(LabelRecord(1, "41") + "\r\n" + LabelRecord(2, "42") + "\r\n");
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (std::vector<Bytes>{Hex("00 00 00 01 00 09 00 00 41"),
                                          Hex("00 00 00 02 00 09 00 00 42")}));
}

}  // namespace
}  // namespace scalelink
