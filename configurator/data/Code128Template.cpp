/*
 * Builds the data template of an EAN128C barcode. It tests whether a text is started, starts it,
 * and appends an identifier with as many placeholders as fit within 48 characters, keeping "CD"
 * last.
 */
#include "configurator/data/Code128Template.h"

#include <algorithm>

namespace configurator {
namespace {

const QString kCheckDigit = QStringLiteral("CD");

}  // namespace

bool Code128Started(const QString& text) {
  return text.size() > 3 && text.startsWith(QStringLiteral("F ")) && text.endsWith(kCheckDigit);
}

QString StartCode128(const QString& text) {
  return Code128Started(text) ? text : QStringLiteral("F ") + kCheckDigit;
}

QString AddCode128Identifier(const QString& text, const Code128Identifier& identifier) {
  if (!Code128Started(text) || text.size() > identifier.longestTemplate ||
      text.size() >= kCode128TemplateLength) {
    return text;
  }
  QString body = text.chopped(kCheckDigit.size()) + QString::fromLatin1(identifier.inserted);
  // For example, "F CD" with "(01)" gives the body "F (01)", so room = 48 - 2 - 6 = 40. All 14 X's
  // fit, giving 22 characters; max keeps the count from going negative.
  const qsizetype room = kCode128TemplateLength - kCheckDigit.size() - body.size();
  body += QString(std::min<qsizetype>(identifier.placeholders, std::max<qsizetype>(room, 0)),
                  QLatin1Char('X'));
  return body + kCheckDigit;
}

}  // namespace configurator
