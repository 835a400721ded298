#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

// What a technician could not read whole on a shown window.
namespace configurator::ui::testing {

// The visible captions under root that are broken by hand (a line break or a
// soft hyphen in their text) or drawn in less room than they need, each
// described for the failure message.
inline std::vector<std::string> UnreadableCaptions(const QWidget& root) {
  std::vector<std::string> found;
  auto check = [&found](const QWidget& widget, const QString& text, QSize needed) {
    if (!widget.isVisible() || text.isEmpty()) return;
    const QString name = QStringLiteral("%1 \"%2\"")
                             .arg(QString::fromLatin1(widget.metaObject()->className()), text);
    if (text.contains(QLatin1Char('\n')) || text.contains(QChar(0x00AD))) {
      found.push_back((name + QStringLiteral(" is broken by hand")).toStdString());
    }
    if (needed.width() > widget.width() || needed.height() > widget.height()) {
      found.push_back((name + QStringLiteral(" needs %1x%2 but has %3x%4")
                                  .arg(needed.width())
                                  .arg(needed.height())
                                  .arg(widget.width())
                                  .arg(widget.height()))
                          .toStdString());
    }
  };
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    // A label that wraps needs only the height of its text at its width.
    const QSize needed = label->wordWrap()
                             ? QSize(label->width(), label->heightForWidth(label->width()))
                             : label->sizeHint();
    check(*label, label->text(), needed);
  }
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    // A push button's hint holds the style's least width, which a small
    // button may do without: only its text and one line of it must fit.
    const QFontMetrics metrics = button->fontMetrics();
    const int textWidth = metrics.horizontalAdvance(QString(button->text()).remove(u'&'));
    const int width = qobject_cast<const QPushButton*>(button) != nullptr
                          ? textWidth
                          : button->sizeHint().width();
    check(*button, button->text(), QSize(width, metrics.height()));
  }
  for (const QGroupBox* box : root.findChildren<QGroupBox*>()) {
    check(*box, box->title(), QSize(box->fontMetrics().horizontalAdvance(box->title()), 0));
  }
  return found;
}

}  // namespace configurator::ui::testing
