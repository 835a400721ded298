// Any byte stream from a loading client, cut into packets and described.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/scalesim/PacketFramer.h"
#include "tools/scalesim/Transcript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scalesim::PacketFramer framer;
  framer.Append(std::span(data, size));
  for (auto packet = framer.Next(); !packet.empty(); packet = framer.Next()) {
    for (auto codePage : {scalesim::TextCodePage::kCp866, scalesim::TextCodePage::kCp1251,
                          scalesim::TextCodePage::kIso8859_5}) {
      scalesim::DescribePacket(packet, codePage);
    }
  }
  return 0;
}
