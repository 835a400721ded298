#pragma once

#include <QString>
#include <array>

// The data template of an "EAN128C" multi-barcode: "F " (the FNC1 start),
// GS1 application identifiers each followed by one "X" per character that the
// scale fills in, and "CD" (the check digit).
namespace configurator {

inline constexpr int kCode128TemplateLength = 48;

struct Code128Identifier {
  const char* caption;
  const char* name;  // of its button
  const char* inserted;
  int placeholders;
  // The longest template that still takes the identifier.
  int longestTemplate;
};

inline constexpr std::array<Code128Identifier, 15> kCode128Identifiers{{
    {"01", "ID01", "(01)", 14, 44},
    {"10", "ID10", "(10)", 14, 32},
    {"11", "ID11", "(11)", 6, 44},
    {"13", "ID13", "(13)", 6, 44},
    {"15", "ID15", "(15)", 6, 44},
    {"17", "ID17", "(17)", 6, 44},
    {"21", "ID21", "(21)", 6, 44},
    {"23", "ID23", "(23)", 6, 44},
    {"30", "ID30", "(30)", 4, 44},
    {"8005", "ID8005", "(80XX)", 6, 42},
    {"90", "ID90", "(90)", 24, 22},
    {"91,92", "ID9192", "(91XX)", 4, 42},
    {"310", "ID310", "(31XX)", 6, 42},
    {"320", "ID320", "(32XX)", 6, 42},
    {"330", "ID330", "(33XX)", 6, 42},
}};

// Longer than 3 characters, beginning with "F " and ending with "CD".
bool Code128Started(const QString& text);
// "F CD" unless text is started already.
QString StartCode128(const QString& text);
// The identifier and as many of its placeholders as fit in 48 characters,
// before "CD"; text unchanged when it is not started or too long for it.
QString AddCode128Identifier(const QString& text, const Code128Identifier& identifier);

}  // namespace configurator
