/*
 * Builds the devices page: a six-column list of the registry's devices and a row of buttons. Each
 * button click is re-emitted as a page signal for the owner to handle. Fill rebuilds the rows
 * sorted by address number and keeps each row's number in its first column's user data, which
 * Selected reads back. The page reads the registry but never changes it.
 */
#include "configurator/ui/DevicesPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/DeviceModels.h"

namespace configurator::ui {

namespace {

// Each row's first column keeps the device's address number under this role, so Selected does not
// parse the shown text.
constexpr int kIpNumberRole = Qt::UserRole;

QString ShelfLifeText(const TDevice& device) {
  // Packer models leave the shelf-life column empty; otherwise useByType 1 reads as hours and any
  // other value as days.
  if (ModelOf(device.DeviceType()).packer) return {};
  return device.Fields().useByType == 1 ? QStringLiteral("В часах") : QStringLiteral("В днях");
}

}  // namespace

DevicesPage::DevicesPage(QWidget* parent)
    : QWidget(parent),
      list_(new QTreeWidget(this)),
      syncTime_(new QPushButton(QStringLiteral("Синхронизировать время"), this)),
      search_(new QPushButton(QStringLiteral("Автопоиск"), this)) {
  list_->setObjectName(QStringLiteral("DeviceList"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("IP - адрес"), QStringLiteral("Условное наименование"),
                          QStringLiteral("Тип"), QStringLiteral("Шаблон этикетки"),
                          QStringLiteral("Логотип"), QStringLiteral("Срок годности")});
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Only a right click that lands on a row is passed on. The position is mapped from viewport
  // coordinates to the screen.
  connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](QPoint position) {
    if (list_->itemAt(position) != nullptr) {
      emit PopupRequested(list_->viewport()->mapToGlobal(position));
    }
  });
  // A double click on a row emits the same signal as the "Свойства" button.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &DevicesPage::PropertiesClicked);
  syncTime_->setObjectName(QStringLiteral("SyncTime"));
  search_->setObjectName(QStringLiteral("Search"));

  auto* buttons = new QHBoxLayout;
  // The three left buttons differ only in caption, object name and the signal their click emits.
  for (auto [caption, name, signal] :
       {std::tuple{QStringLiteral("Добавить"), QStringLiteral("Add"), &DevicesPage::AddClicked},
        std::tuple{QStringLiteral("Удалить"), QStringLiteral("Remove"),
                   &DevicesPage::RemoveClicked},
        std::tuple{QStringLiteral("Свойства"), QStringLiteral("Properties"),
                   &DevicesPage::PropertiesClicked}}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, signal);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  buttons->addWidget(syncTime_);
  buttons->addWidget(search_);
  connect(syncTime_, &QPushButton::clicked, this, &DevicesPage::SyncTimeClicked);
  connect(search_, &QPushButton::clicked, this, &DevicesPage::SearchClicked);

  auto* page = new QVBoxLayout(this);
  page->addWidget(list_);
  page->addLayout(buttons);
}

void DevicesPage::Fill(const TDevices& devices, int64_t selectIpNumber) {
  std::vector<const TDevice*> sorted;
  // The list holds pointers into devices, which are only read while the rows are built.
  for (int i = 0; i < devices.Count(); ++i) sorted.push_back(&devices.Items(i));
  std::sort(sorted.begin(), sorted.end(),
            [](const TDevice* a, const TDevice* b) { return a->IpNumber() < b->IpNumber(); });
  list_->clear();
  QTreeWidgetItem* selected = nullptr;
  for (const TDevice* device : sorted) {
    auto* item = new QTreeWidgetItem(
        list_, {QString::fromStdString(device->IP()), FromCp1251(device->Name()),
                QString::fromStdString(device->ModelName()), FromCp1251(device->PatternName()),
                FromCp1251(device->LogoName()), ShelfLifeText(*device)});
    item->setData(0, kIpNumberRole, QVariant::fromValue<qint64>(device->IpNumber()));
    // The first row is the default selection, and a row whose number equals selectIpNumber
    // replaces it. With numbers 10, 20, 30 and selectIpNumber 20, selected goes to the row of 10,
    // then 20, and stays there. With no match it stays on the first row; with two equal matches
    // the later row wins; an empty registry selects nothing.
    if (selected == nullptr || device->IpNumber() == selectIpNumber) selected = item;
  }
  if (selected != nullptr) list_->setCurrentItem(selected);
  list_->setFocus();
}

std::optional<int64_t> DevicesPage::Selected() const {
  const QTreeWidgetItem* item = list_->currentItem();
  // A current row that is no longer selected counts as no selection.
  if (item == nullptr || !item->isSelected()) return std::nullopt;
  return item->data(0, kIpNumberRole).toLongLong();
}

}  // namespace configurator::ui
