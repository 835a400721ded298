#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QLineEdit;

namespace configurator::ui {

// An address typed as it is read: narrow octet fields with dots between them.
// Each field takes digits only, 0 to 255; three digits or a dot move on to the
// next field and Backspace at the start of a field goes back to the one
// before. A dotted address pasted into any field fills the fields from the
// first. The fields stay plain line edits, so that an empty one and a text
// set by the program are seen as they are.
class AddressEdit : public QWidget {
  Q_OBJECT
 public:
  // One field per name, in order: four for an address, three for a prefix.
  explicit AddressEdit(const QStringList& octetNames, QWidget* parent = nullptr);

  int Count() const { return static_cast<int>(octets_.size()); }
  QLineEdit& Octet(int index) const;
  // Puts the parts of dotted into the fields from the first; false, and
  // nothing changed, when it has more parts than fields, a part that is not
  // an octet, or would change a read-only field.
  bool Enter(const QString& dotted);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int IndexOf(const QObject* field) const;
  void FocusOctet(int index, bool atEnd);
  void OnEdited(int index);

  std::vector<QLineEdit*> octets_;
  // The field that three digits just moved into: a dot typed next is the
  // technician's own separator and is not a second move.
  const QLineEdit* movedInto_ = nullptr;
};

}  // namespace configurator::ui
