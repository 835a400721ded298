#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "configurator/data/DigiLayout.h"
#include "configurator/xml/XmlDocument.h"

// The keyboard layouts of the scales and their file, layout.dat. Used on the
// window's thread; the uploader reads it while no window changes it.
namespace configurator {

inline constexpr int32_t kMaxLayoutId = 32767;
// What the window shows when the file could not be read whole (UTF-8).
inline constexpr const char* kLayoutFileReadError = "Ошибка при чтении файла раск ладок.";

// "layout.dat" in the folder "Layout" of the program folder.
std::filesystem::path LayoutFilePath(const std::filesystem::path& programFolder);

// A layout as the device dialog offers it.
struct LayoutListing {
  int32_t id = 0;
  std::string name;  // Windows-1251

  bool operator==(const LayoutListing&) const = default;
};

class TDigiLayouts {
 public:
  // Appends the layouts of the file; a missing file changes nothing. Every
  // layout that can be read is taken: one that lacks an element or whose keys
  // end inside a record is passed over, as is one with a number that cannot be
  // read, a type the keyboards table lacks or an id that is out of range or
  // taken. False, with the reasons for the log, when the file could not be read
  // at all or any number could not be read: the window then shows
  // kLayoutFileReadError. Whenever the file was not taken whole, the next save
  // first keeps it as it was, beside it as "layout.dat.bak".
  bool LoadLayouts(const std::filesystem::path& file, bool longBarcode4600, std::string& error);
  // The reading of LoadLayouts on a parsed document.
  bool ReadLayouts(const xml::Document& document, bool longBarcode4600, std::string& error);
  // Writes every layout to the file in one step, creating its folder; the old
  // file stays whole when anything fails. False with the reason.
  bool SaveLayouts(const std::filesystem::path& file, std::string& error);
  // The file's document: every value in decimal, the keys as KeysToText.
  xml::Document LayoutsDocument() const;

  // With newId the layout first gets the smallest id from 1 that no layout
  // has; without it keeps its own, which must be in 1..kMaxLayoutId and free.
  // The index of the added layout, or -1 when there is no such id (the layout
  // is then dropped).
  int AddLayout(std::unique_ptr<TDigiLayout> layout, bool newId);
  // Removes and frees the layout with that id; false when there is none.
  bool RemoveLayout(int32_t id);

  TDigiLayout* FindLayout(int32_t id);
  const TDigiLayout* FindLayout(int32_t id) const;
  int Count() const { return static_cast<int>(layouts_.size()); }
  TDigiLayout& Items(int index) { return *layouts_.at(static_cast<size_t>(index)); }
  const TDigiLayout& Items(int index) const { return *layouts_.at(static_cast<size_t>(index)); }
  // Every layout's id and name, in store order.
  std::vector<LayoutListing> IdsAndNames() const;

 private:
  struct Reading {
    enum Outcome { kTaken, kIncomplete, kUnreadable } outcome;
    const char* reason;
  };
  Reading ReadLayout(const xml::Element& element, bool longBarcode4600);
  bool KeepBackup(const std::filesystem::path& file, std::string& error);

  std::vector<std::unique_ptr<TDigiLayout>> layouts_;
  // The ids in use; a stored layout keeps its id.
  std::bitset<kMaxLayoutId + 1> ids_;
  // Layouts of the file were passed over: the file is kept before it is rewritten.
  bool backupPending_ = false;
};

}  // namespace configurator
