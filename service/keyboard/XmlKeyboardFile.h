#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/keyboard/KeyboardLayout.h"
#include "service/keyboard/KeyboardSender.h"

namespace keyboard {

// Loads one keyboard layout file into one scale: reads the file whole, then
// connects the sender, clears the scale's keyboard files and sends the pages
// as groups and keys. A file that is no layout, or holds no key the reading
// would send, touches no scale.
class TXmlKeyboardFile {
 public:
  TXmlKeyboardFile(TSender& sender, std::filesystem::path file);
  virtual ~TXmlKeyboardFile() = default;

  // The load's result code.
  int32_t Execute();

 protected:
  // Sends the layout's groups and keys to sink; the result code. Each reading
  // starts afresh, so the same layout may be read into several sinks.
  virtual int32_t ReadLayout(const KeyboardLayout& layout, KeySink& sink);
  // A key's picture that names anything but a file of the picture folder is
  // refused, with a log line on the first reading.
  bool PictureRefused(const std::string& picture) const;

  TSender& sender_;

 private:
  // Whether reading the layout into a scale that takes everything sends a key.
  bool HoldsKeys(const KeyboardLayout& layout);
  int32_t FindTarget(const std::string& name, bool exact) const;
  // False when the key was there to send and the scale did not take it.
  bool SendPluKey(KeySink& sink, const LayoutKey& key, int32_t group, int32_t& position);
  bool SendGroupKey(KeySink& sink, const LayoutKey& key, int32_t number, int32_t parent);

  std::filesystem::path file_;
  std::vector<std::string> targets_;
  int32_t groupKeyPosition_ = 1;
  bool logSkips_ = true;
};

// The layout of one retail chain: every key is regrouped into fixed
// alphabetical and numeric groups, sorted within each.
class TDravoParser : public TXmlKeyboardFile {
 public:
  using TXmlKeyboardFile::TXmlKeyboardFile;

 protected:
  // Without a key of the file's own nothing is sent, not even the fixed groups.
  int32_t ReadLayout(const KeyboardLayout& layout, KeySink& sink) override;

 private:
  struct ChainGroup {
    int32_t number = 0;
    bool alphabetical = true;
  };
  void MapFixedGroups();
  void SendFixedGroups(KeySink& sink);
  const ChainGroup* LookupChainGroup(const std::string& name) const;
  // False when the page's group is not known yet.
  bool ProcessChainPage(const LayoutPage& page);

  std::map<std::string, ChainGroup> pageGroups_;
  std::map<std::string, ChainGroup> inherited_;
  // Collected keys by group, the groups in the order their first key came.
  std::vector<std::pair<ChainGroup, std::vector<scalelink::TPluInfo>>> collected_;
};

// The reader a device type takes.
std::unique_ptr<TXmlKeyboardFile> MakeKeyboardReader(TSender& sender, int deviceType,
                                                     std::filesystem::path file);

// Where a layout goes.
struct KeyboardTarget {
  std::string address;
  uint16_t port = 0;
  int deviceType = 0;
  scalelink::LinkTimeouts timeouts{};
};

// One layout file loaded into one scale on a thread of its own.
class KeyboardLayoutLoad {
 public:
  KeyboardLayoutLoad(KeyboardTarget target, std::filesystem::path file);
  ~KeyboardLayoutLoad();
  int32_t WaitFor();

 private:
  TSender sender_;
  std::unique_ptr<TXmlKeyboardFile> reader_;
  int32_t code_ = 0;
  std::thread thread_;
};

}  // namespace keyboard
