// Any PLU line, with its ingredient, glaze and message texts, through the PLU
// record of every model and the packet built from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/PluRecordBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes choose the switches and the model; the rest is line, ingredients,
  // glaze and message, one per text line.
  if (size < 2) return 0;
  const uint8_t switches = data[0];
  const uint8_t model = data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string_view parts[4];
  for (auto& part : parts) {
    size_t end = text.find('\n');
    part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  static constexpr int kLabelWidths[] = {58, 37, 40, 52};

  scalelink::PluSettings settings;
  settings.deviceType = model % 14;
  settings.line.importType = (model >> 4) % 4;
  settings.labelWidth = kLabelWidths[(model >> 6) % 4];
  settings.textToOem = switches & 0x01;
  settings.longBarcode = switches & 0x02;
  settings.line.loadPrice2 = switches & 0x04;
  settings.datetimeInPluName = switches & 0x08;
  settings.ingrAutoFormat = switches & 0x10;
  settings.twoGroupMode = settings.loadLabels = switches & 0x20;
  settings.pluNameLen36 = switches & 0x40;
  settings.nameAlgorithm = switches & 0x80;
  settings.deviceTare = settings.img10 = settings.useThanksString = switches & 0x01;
  settings.pluInBarcode = switches % 12;

  importfile::UploadRecords lists;
  std::string_view plu = "123";
  lists.Ingredients.Set(plu, parts[1]);
  lists.Glaze.Set(plu, parts[2]);
  lists.Messages.Set(plu, parts[3]);
  scalelink::ScaleConnection link("127.0.0.91", 2091, settings.Traits(), false, {});
  scalelink::PluRecordBuilder builder(settings, link.Logger());
  importfile::PluLineState state;
  std::string line(parts[0]);
  // The same line once as it stands and once with PLU 123, which finds the texts.
  for (const std::string& candidate : {line, ";123;" + line}) {
    if (builder.BuildPluRecord(candidate, state, lists))
      link.PreparePluPacket(builder.RecordBytes());
  }
  return 0;
}
