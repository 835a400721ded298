/*
 * VisitPackerKeys pairs each settings-file key with its PackerSettings field, and loading and
 * saving both walk it with a generic lambda that picks string or integer calls by the field's
 * type, so the two use the same keys. Saving first narrows the file's permissions and then writes
 * every key in one Update of the file.
 */
#include "configurator/data/PackerStore.h"

#include <filesystem>
#include <system_error>

#include "configurator/data/Settings.h"

namespace configurator {
namespace {

// Every key of the packer link once; the texts are the page's field names.
template <class Visitor>
void VisitPackerKeys(Visitor&& visit, PackerSettings& s) {
  visit("EUser", s.user);
  visit("EPassword", s.password);
  visit("EPackExportDir", s.exportFolder);
  visit("EPackLogoDir", s.logoFolder);
  visit("PackLabelWidth", s.labelWidth);
  visit("PackBarFormat", s.barcodeFormat);
  visit("PackLabelFormat", s.labelFormat);
  visit("PackIngrFont", s.ingredientFont);
}

}  // namespace

PackerSettings LoadPackerSettings(const platform::IniFile& ini) {
  PackerSettings settings;
  VisitPackerKeys(
      [&](const char* key, auto& value) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, std::string>) {
          // The field's present value, the default of a new PackerSettings, is the fallback for a
          // missing key.
          value = ini.ReadString(kMainSection, key, value);
        } else {
          const int code = ini.ReadInteger(kMainSection, key, value);
          // A stored 300 or -1 is not a byte, so the field keeps its default of 0.
          if (code >= 0 && code <= 255) value = static_cast<uint8_t>(code);
        }
      },
      settings);
  return settings;
}

bool SavePackerSettings(platform::IniFile& ini, const PackerSettings& settings,
                        std::string& error) {
  // A new file is made for its owner alone; one that is there may have been opened up.
  std::error_code narrowed;
  // The error_code overloads throw nothing: a failure of exists or of permissions lands in
  // narrowed, which is checked below.
  if (std::filesystem::exists(ini.Path(), narrowed)) {
    std::filesystem::permissions(
        ini.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        narrowed);
  }
  if (narrowed) {
    error = "cannot keep " + ini.Path().string() + " to its owner: " + narrowed.message();
    return false;
  }
  // A copy, because the visitor takes its settings by non-const reference.
  PackerSettings written = settings;
  try {
    ini.Update([&](platform::IniFile& draft) {
      VisitPackerKeys(
          [&](const char* key, auto& value) {
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, std::string>) {
              draft.WriteString(kMainSection, key, value);
            } else {
              draft.WriteInteger(kMainSection, key, value);
            }
          },
          written);
    });
  } catch (const platform::IniError& failure) {
    // An IniError from Update becomes the returned reason.
    error = failure.what();
    return false;
  }
  return true;
}

}  // namespace configurator
