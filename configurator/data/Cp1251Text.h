#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The data layer keeps the Windows-1251 bytes of the files it shares with the
// service and the scales; every text shown or typed crosses here, on the
// project's own code-page table.
namespace configurator {

QString FromCp1251(std::string_view cp1251);
// Nothing when the text holds a character that Windows-1251 cannot hold.
std::optional<std::string> ToCp1251(const QString& text);

}  // namespace configurator
