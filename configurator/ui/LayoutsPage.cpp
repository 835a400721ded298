/*
 * Lists the layouts of a TDigiLayouts store by number and name and edits them through TfrmLayout.
 * After each add, edit or removal the whole store is written to the layout file in the program
 * folder. The list is then refilled, with the changed layout selected where there is one. The load
 * button only emits LoadClicked; starting the load is left to whatever connects to it.
 */
#include "configurator/ui/LayoutsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <tuple>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/DigiLayout.h"
#include "configurator/data/LayoutEditing.h"
#include "configurator/ui/LayoutEditor.h"

namespace configurator::ui {

namespace {

constexpr int kIdColumnWidth = 50;
// The id is kept as data on the first column, so reading the selection needs no parsing of the
// shown text.
constexpr int kIdRole = Qt::UserRole;

void ShowNotSaved(MessageBoxes& boxes, QWidget* parent) {
  boxes.Show(parent, {QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить раскладки."),
                      MessageIcon::kError});
}

}  // namespace

LayoutsPage::LayoutsPage(TDigiLayouts& layouts, TDevices& devices, MessageBoxes& boxes,
                         QWidget* parent)
    : QWidget(parent),
      layouts_(layouts),
      devices_(devices),
      boxes_(boxes),
      list_(new QTreeWidget(this)),
      load_(new QPushButton(QStringLiteral("Загрузить в весы"), this)) {
  list_->setObjectName(QStringLiteral("LayoutList"));
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHeaderLabels({QStringLiteral("Номер"), QStringLiteral("Название раскладки")});
  list_->header()->resizeSection(0, kIdColumnWidth);
  list_->header()->setStretchLastSection(true);

  load_->setObjectName(QStringLiteral("sbtnLoadKeyboard"));
  // The style applies only while the button is enabled, so it loses its red bold look while a load
  // runs and the button is disabled.
  load_->setStyleSheet(
      QStringLiteral("QPushButton:enabled { color: #c00000; font-weight: bold; }"));
  connect(load_, &QPushButton::clicked, this, &LayoutsPage::LoadClicked);

  auto* buttons = new QHBoxLayout;
  // Each tuple holds the caption, the object name and the member called on a click.
  for (auto [caption, name, action] :
       {std::tuple{QStringLiteral("Добавить"), QStringLiteral("sbtnAddLayout"),
                   &LayoutsPage::AddLayout},
        std::tuple{QStringLiteral("Свойства"), QStringLiteral("sbtnEditLayout"),
                   &LayoutsPage::EditLayout},
        std::tuple{QStringLiteral("Удалить"), QStringLiteral("sbtnDelLayout"),
                   &LayoutsPage::RemoveLayout}}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, action);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  buttons->addWidget(load_);

  auto* page = new QVBoxLayout(this);
  page->addWidget(list_);
  page->addLayout(buttons);
}

void LayoutsPage::Fill(int32_t selectId) {
  list_->clear();
  for (const LayoutListing& layout : layouts_.IdsAndNames()) {
    auto* item = new QTreeWidgetItem(list_, {QString::number(layout.id), FromCp1251(layout.name)});
    item->setData(0, kIdRole, layout.id);
  }
  // By the text of the number, as the list always sorted: 10 before 2.
  list_->sortItems(0, Qt::AscendingOrder);
  // When no row matches, the first row after sorting stays selected; with the default -1 no id
  // matches. An empty list leaves nothing selected.
  QTreeWidgetItem* selected = list_->topLevelItem(0);
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    if (list_->topLevelItem(i)->data(0, kIdRole).toInt() == selectId) {
      selected = list_->topLevelItem(i);
    }
  }
  if (selected != nullptr) list_->setCurrentItem(selected);
}

void LayoutsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  list_->setFocus();
  // Every showing selects the first row, whatever Fill selected before.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

std::optional<int32_t> LayoutsPage::SelectedId() const {
  const QTreeWidgetItem* item = list_->currentItem();
  // A current item that is not selected counts as no selection, so the buttons act only on a row
  // that is visibly highlighted.
  if (item == nullptr || !item->isSelected()) return std::nullopt;
  return item->data(0, kIdRole).toInt();
}

bool LayoutsPage::ExtendedMode() const {
  // Read each time an editor opens, so a change to the stored settings applies from the next edit
  // on.
  return LongBarcode4600(devices_.Settings());
}

bool LayoutsPage::WriteLayouts() {
  std::string error;
  if (layouts_.SaveLayouts(LayoutFilePath(devices_.ProgramFolder()), error)) return true;
  devices_.Log().Write("The keyboard layouts could not be written: " + error);
  ShowNotSaved(boxes_, this);
  return false;
}

// The list shows the store even when the file could not be written: a layout
// kept in memory stays in sight, and the next write that succeeds stores it.
void LayoutsPage::AddLayout() {
  TfrmLayout editor(nullptr, ExtendedMode(), boxes_, this);
  // Cancel leaves the store untouched; only OK yields a layout from TakeCreated.
  if (editor.exec() != QDialog::Accepted) return;
  const int index = layouts_.AddLayout(editor.TakeCreated(), true);
  if (index < 0) {
    devices_.Log().Write("A keyboard layout was not added: every layout number is taken");
    // Nothing is written in this case, and the list is not refilled.
    ShowNotSaved(boxes_, this);
    return;
  }
  const int32_t id = layouts_.Items(index).id;
  // The result is not checked, because WriteLayouts has already shown any failure.
  WriteLayouts();
  Fill(id);
}

void LayoutsPage::EditLayout() {
  const std::optional<int32_t> id = SelectedId();
  // The layout is looked up again by its id, so a row whose layout is gone does nothing.
  TDigiLayout* layout = id ? layouts_.FindLayout(*id) : nullptr;
  if (layout == nullptr) return;
  TfrmLayout editor(layout, ExtendedMode(), boxes_, this);
  // On OK the editor has changed the stored layout in place, so only the file still needs writing.
  if (editor.exec() != QDialog::Accepted) return;
  WriteLayouts();
  Fill(*id);
}

void LayoutsPage::RemoveLayout() {
  const std::optional<int32_t> id = SelectedId();
  if (!id) return;
  const MessageAnswer answer = boxes_.Show(
      this, {QStringLiteral("Подтверждение"), QStringLiteral("Удалить выделенную раскладку?"),
             MessageIcon::kQuestion, MessageButtons::kYesNo, MessageAnswer::kNo});
  if (answer != MessageAnswer::kYes) return;
  // The binding check comes after the confirmation, so a bound layout is refused only after Yes.
  if (LayoutBound(devices_, *id)) {
    boxes_.Show(this, {QStringLiteral("Ошибка"),
                       QStringLiteral("Невозможно удалить раскладку, приявязанную к весам."),
                       MessageIcon::kError});
    return;
  }
  layouts_.RemoveLayout(*id);
  WriteLayouts();
  // Fill() with no id selects the first row, since the removed row is gone.
  Fill();
}

}  // namespace configurator::ui
