/*
 * Shows a tool window listing each device as a row of number, name, address and three coloured
 * status bars, kept current while the window is open. Open builds the rows and starts a
 * TTCPMonitor for address checks. When a valid status port is set, it also starts a TListener that
 * polls load states. Their signals arrive queued and are turned into bar codes that each
 * DevicePanel applies. Bar colours are shared pixmaps in BarPictures, whose cache keys show which
 * light a bar holds. The header's sort buttons rebuild the rows, and closing stops both watchers
 * and removes the rows.
 */
#include "configurator/ui/MonitorWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "configurator/data/AddressForms.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {
namespace {

// Every row has this fixed height, which BuildPanels also uses to size the scroll area.
constexpr int kRowHeight = 25;
constexpr int kBarWidth = 60;
constexpr int kBarHeight = 16;
constexpr int kSeparatorWidth = 8;
constexpr int kRowMargin = 4;
constexpr int kPanelFrame = 1;
// The goods header caption; its right-aligned mark kGoodsMark is measured on its own to centre the
// goods bar under it.
constexpr const char* kGoodsCaption = "Последняя загрузка        =товары=";
constexpr const char* kGoodsMark = "=товары=";

// Green, red, yellow and grey, in the order of BarLight.
constexpr std::array<QRgb, 4> kBarColours{0x2eb82e, 0xd92b2b, 0xf0c81e, 0xa0a0a0};

// Draws a bar with a darker outline and a lighter upper half; each light is drawn once, in
// BarPictures.
QPixmap DrawBar(QColor colour) {
  QPixmap picture(kBarWidth, kBarHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(colour.darker(160));
  painter.setBrush(colour);
  painter.drawRect(0, 0, kBarWidth - 1, kBarHeight - 1);
  // With kBarHeight 16 the lighter band covers rows 1 to 7 inside the outline.
  painter.fillRect(1, 1, kBarWidth - 2, kBarHeight / 2 - 1, colour.lighter(125));
  return picture;
}

MonitorColumns ColumnsFor(const QFontMetrics& font) {
  // Room for a header button's text and its frame.
  auto fits = [&](const char* text, int least) {
    // A column is the larger of its least width and its caption plus 16: a 40-pixel caption with
    // least 33 gives 56, while a 10-pixel one gives 33.
    return std::max(least, font.horizontalAdvance(QString::fromUtf8(text)) + 16);
  };
  // goodsBarMargin puts the right-aligned goods bar under the middle of the mark: an 80-pixel mark
  // gives (80 - 60) / 2 + 8 = 18, and a mark narrower than the bar gives 8.
  const int goodsMark = font.horizontalAdvance(QString::fromUtf8(kGoodsMark));
  return {.number = fits("Номер", 33),
          .name = fits("Название весов", 180),
          .ip = fits("IP - адрес", font.horizontalAdvance(QStringLiteral("255.255.255.255")) + 8),
          .status = fits("Статус", kBarWidth + 12),
          .goods = fits(kGoodsCaption, 200),
          .menu = fits("=меню=", kBarWidth + 12),
          .goodsBarMargin = std::max(0, (goodsMark - kBarWidth) / 2) + 8};
}

// The six cells at their column widths, a separator after each of the first four.
void LayColumns(QWidget& row, const std::array<QWidget*, 6>& cells, const MonitorColumns& columns,
                bool lines) {
  const std::array<int, 6> widths{columns.number, columns.name,  columns.ip,
                                  columns.status, columns.goods, columns.menu};
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(kRowMargin, 0, kRowMargin, 0);
  layout->setSpacing(0);
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i]->setFixedWidth(widths[i]);
    layout->addWidget(cells[i]);
    // The lines flag picks sunken lines for rows and plain gaps of the same width for the header,
    // so the columns of both line up.
    if (i >= 4) continue;
    if (!lines) {
      layout->addSpacing(kSeparatorWidth);
      continue;
    }
    auto* line = new QFrame(&row);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(kSeparatorWidth);
    layout->addWidget(line);
  }
  // The trailing stretch keeps the cells at the left when the row is wider than the columns.
  layout->addStretch(1);
}

QLabel* NewBar(const QPixmap& picture, Qt::Alignment alignment, QWidget* parent) {
  auto* bar = new QLabel(parent);
  bar->setPixmap(picture);
  bar->setAlignment(alignment | Qt::AlignVCenter);
  return bar;
}

}  // namespace

BarPictures::BarPictures() {
  for (size_t light = 0; light < pictures_.size(); ++light)
    pictures_[light] = DrawBar(QColor(kBarColours[light]));
}

std::optional<BarLight> BarPictures::LightOf(const QPixmap& picture) const {
  for (size_t light = 0; light < pictures_.size(); ++light) {
    // Cache keys follow shared pixmap data, so only a pixmap taken from pictures_ matches; a
    // separately drawn pixmap of the same colour would not.
    if (pictures_[light].cacheKey() == picture.cacheKey()) return static_cast<BarLight>(light);
  }
  return std::nullopt;
}

DevicePanel::DevicePanel(const TDevice& device, const MonitorColumns& columns,
                         const BarPictures& pictures, QWidget* parent)
    : QFrame(parent),
      pictures_(pictures),
      packedAddress_(NumberToInAddr(device.IpNumber())),
      ipText_(QString::fromStdString(device.IP())) {
  setObjectName(QStringLiteral("Panel") + ipText_);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(kPanelFrame);
  setFixedHeight(kRowHeight);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);

  auto* number = new QLabel(QString::number(device.Number()), this);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const QString nameText = FromCp1251(device.Name());
  auto* name = new QLabel(this);
  // The name is elided to its column less 4 pixels, with the full name in the tooltip.
  name->setText(name->fontMetrics().elidedText(nameText, Qt::ElideRight, columns.name - 4));
  name->setToolTip(nameText);
  auto* ip = new QLabel(ipText_, this);
  // All three bars start grey until a check or a status reply arrives.
  const QPixmap& grey = pictures_.Of(BarLight::kGrey);
  bars_ = {NewBar(grey, Qt::AlignHCenter, this), NewBar(grey, Qt::AlignRight, this),
           NewBar(grey, Qt::AlignHCenter, this)};
  bars_[1]->setContentsMargins(0, 0, columns.goodsBarMargin, 0);
  LayColumns(*this, {number, name, ip, bars_[0], bars_[1], bars_[2]}, columns, true);
}

// BarChangeOf decodes which bar and which light; a code it cannot decode leaves every bar as it
// was.
void DevicePanel::Apply(int code) {
  const auto change = BarChangeOf(code);
  if (change) bars_[static_cast<size_t>(change->bar)]->setPixmap(pictures_.Of(change->light));
}

BarLight DevicePanel::Light(MonitorBar bar) const {
  // value() throws if the bar's pixmap is not one of pictures_; the constructor and Apply only
  // ever set those.
  return pictures_.LightOf(bars_[static_cast<size_t>(bar)]->pixmap()).value();
}

MonitorWindow::MonitorWindow(const TDevices& devices, MessageBoxes& boxes, QWidget* parent,
                             MonitorSources sources)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      devices_(devices),
      boxes_(boxes),
      sources_(std::move(sources)),
      columns_(ColumnsFor(fontMetrics())),
      area_(new QScrollArea(this)),
      rows_(nullptr),
      empty_(new QLabel(
          QStringLiteral("Список устройств пуст: добавьте весы на странице «Устройства»."))) {
  setObjectName(QStringLiteral("Monitor"));
  setWindowTitle(QStringLiteral("Мониторинг устройств"));

  auto* content = new QWidget;
  rows_ = new QVBoxLayout(content);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  rows_->addWidget(empty_);
  rows_->addStretch(1);
  empty_->setObjectName(QStringLiteral("NoDevices"));
  empty_->setContentsMargins(kRowMargin, kRowMargin, kRowMargin, kRowMargin);
  area_->setWidget(content);
  area_->setWidgetResizable(true);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  QWidget* header = NewHeader();
  // Leaves room for a vertical scroll bar beside rows as wide as the header, since horizontal
  // scrolling is off.
  area_->setMinimumWidth(header->sizeHint().width() +
                         area_->verticalScrollBar()->sizeHint().width());

  auto* exit = new QPushButton(QStringLiteral("Выход"), this);
  exit->setObjectName(QStringLiteral("Exit"));
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  footer->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(area_);
  layout->addLayout(footer);
}

QWidget* MonitorWindow::NewHeader() {
  auto* header = new QWidget(this);
  auto sortButton = [&](const char* name, const char* text, Order order) {
    auto* button = new QToolButton(header);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    button->setAutoRaise(true);
    // Sorting rebuilds every panel, so all bars go back to grey until the next check or reply.
    connect(button, &QToolButton::clicked, this, [this, order] { BuildPanels(order); });
    return button;
  };
  auto label = [&](const char* text, Qt::Alignment alignment) {
    auto* caption = new QLabel(QString::fromUtf8(text), header);
    caption->setAlignment(alignment | Qt::AlignVCenter);
    return caption;
  };
  LayColumns(*header,
             {sortButton("SortNumber", "Номер", Order::kNumber),
              sortButton("SortName", "Название весов", Order::kName),
              sortButton("SortIp", "IP - адрес", Order::kIp), label("Статус", Qt::AlignHCenter),
              label(kGoodsCaption, Qt::AlignRight), label("=меню=", Qt::AlignHCenter)},
             columns_, false);
  // The rows' frames stand in by that much.
  header->layout()->setContentsMargins(kRowMargin + kPanelFrame, 0, kRowMargin + kPanelFrame, 0);
  return header;
}

void MonitorWindow::Open() {
  // An already open window is only raised and activated, so its rows and watchers are not rebuilt.
  if (!isVisible()) {
    BuildPanels(Order::kNumber);
    StartWatching();
    show();
    // The move comes after show so that rect() has the laid-out size to centre.
    move(screen()->availableGeometry().center() - rect().center());
  }
  raise();
  activateWindow();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
  // The watchers stop before the window closes, so no signal reaches the rows as they are removed.
  StopWatching();
  QWidget::closeEvent(event);
}

void MonitorWindow::BuildPanels(Order order) {
  ClearPanels();
  std::vector<const TDevice*> devices;
  for (int i = 0; i < devices_.Count(); ++i) devices.push_back(&devices_.Items(i));
  // Names and addresses compare byte by byte: 192.168.0.100 comes before 192.168.0.12.
  std::ranges::stable_sort(devices, [order](const TDevice* a, const TDevice* b) {
    switch (order) {
      case Order::kNumber:
        return a->Number() < b->Number();
      case Order::kName:
        return a->Name() < b->Name();
      case Order::kIp:
        return a->IP() < b->IP();
    }
    return false;
  });
  for (const TDevice* device : devices) {
    auto* panel = new DevicePanel(*device, columns_, pictures_);
    // Each row goes before the trailing stretch, the last item of rows_, so rows stack from the
    // top.
    rows_->insertWidget(rows_->count() - 1, panel);
    panels_.push_back(panel);
  }
  empty_->setVisible(panels_.empty());

  // As high as the rows, up to the main window's height.
  const int rowsHeight = panels_.empty() ? empty_->sizeHint().height()
                                         : static_cast<int>(panels_.size()) * kRowHeight + 5;
  // Without a parent, the screen's available height is the limit.
  const int mostHeight =
      parentWidget() != nullptr ? parentWidget()->height() : screen()->availableGeometry().height();
  // Ten rows give 255; with a 600-pixel parent the limit is 536, so the height is 255. Thirty rows
  // give 755, cut to 536. The height never goes below one row.
  area_->setFixedHeight(std::max(kRowHeight, std::min(rowsHeight, mostHeight - 64)));
  adjustSize();
}

void MonitorWindow::ClearPanels() {
  // Deleting a panel also takes it out of rows_.
  for (DevicePanel* panel : panels_) delete panel;
  panels_.clear();
}

void MonitorWindow::StartWatching() {
  // Assigning replaces any earlier monitor; Open starts watching only when the window is hidden,
  // and closing resets it.
  pinger_ = std::make_unique<TTCPMonitor>(MonitoredDevices(devices_), sources_.check);
  // Queued connections deliver each signal through the window's event loop, so the slots run in
  // the window's thread.
  connect(pinger_.get(), &TTCPMonitor::Checked, this, &MonitorWindow::ShowCheck,
          Qt::QueuedConnection);
  connect(pinger_.get(), &TTCPMonitor::SweepFailed, this, &MonitorWindow::ShowSweepFailure,
          Qt::QueuedConnection);
  pinger_->Start();

  const int port = devices_.Settings().statusPort;
  if (port < 1 || port > 0xFFFF) return;  // set by hand to no port: goods and menu stay grey
  poller_ = std::make_unique<TListener>(devices_.Settings().serverIp, static_cast<uint16_t>(port),
                                        sources_.pollTimes);
  connect(poller_.get(), &TListener::Replied, this, &MonitorWindow::ShowStatus,
          Qt::QueuedConnection);
  connect(poller_.get(), &TListener::ExchangeFailed, this, &MonitorWindow::GreyGoods,
          Qt::QueuedConnection);
  poller_->Start();
}

void MonitorWindow::StopWatching() {
  // The poller is disconnected first, so it signals the window no more while it is destroyed.
  if (poller_) poller_->disconnect(this);
  poller_.reset();
  // The wait cursor covers removing the rows and destroying the pinger.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ClearPanels();
  pinger_.reset();
  QApplication::restoreOverrideCursor();
}

void MonitorWindow::ShowCheck(quint32 packedAddress, int code) {
  for (DevicePanel* panel : panels_) {
    // Every panel with that packed address gets the code, including duplicates.
    if (panel->PackedAddress() == packedAddress) panel->Apply(code);
  }
}

void MonitorWindow::ShowStatus(const std::vector<DeviceLoadState>& states) {
  for (const auto& state : states) {
    // Replies are matched by address text to the first panel only; a second panel with the same
    // address is never updated.
    const QString ip = QString::fromStdString(InAddrToText(state.packedAddress));
    const auto panel =
        std::ranges::find_if(panels_, [&](const DevicePanel* row) { return row->IpText() == ip; });
    if (panel == panels_.end()) continue;
    for (auto [bar, result] :
         {std::pair{MonitorBar::kGoods, state.goods}, std::pair{MonitorBar::kMenu, state.menu}}) {
      // A load result with no code leaves that bar as it was.
      if (const auto code = CodeOfLoadResult(bar, result)) (*panel)->Apply(*code);
    }
  }
}

void MonitorWindow::GreyGoods() {
  // Dereferences without a check, so CodeOf must have a code for a grey goods bar.
  const int greyGoods = *CodeOf(MonitorBar::kGoods, BarLight::kGrey);
  for (DevicePanel* panel : panels_) panel->Apply(greyGoods);
}

void MonitorWindow::ShowSweepFailure(const QString& errorClass, const QString& message) {
  // Sweeps go on failing while the box is open: one box at a time.
  if (showingFailure_) return;
  // The flag is cleared only after the modal box returns, so failures queued while it is open are
  // dropped.
  showingFailure_ = true;
  boxes_.Show(this, {QStringLiteral("Ошибка !"),
                     QStringLiteral(":Процесс мониторинга\nОшибка ") + errorClass +
                         QStringLiteral(" с сообщением \n") + message +
                         QStringLiteral("\nОбратитесь к специалисту"),
                     MessageIcon::kError});
  showingFailure_ = false;
}

}  // namespace configurator::ui
