#pragma once

#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/data/MonitorCodes.h"
#include "configurator/data/StatusListener.h"
#include "configurator/data/TcpMonitor.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace configurator::ui {

class MessageBoxes;

// Where the window learns the states from: the ping and the status poller's times.
struct MonitorSources {
  scalelink::ReachabilityCheck check = scalelink::PingAnswers;
  StatusPollTimes pollTimes;
};

// The four bars, one picture each.
class BarPictures {
 public:
  BarPictures();
  const QPixmap& Of(BarLight light) const { return pictures_[static_cast<size_t>(light)]; }
  // Nothing for a picture that is none of the bars.
  std::optional<BarLight> LightOf(const QPixmap& picture) const;

 private:
  std::array<QPixmap, 4> pictures_;
};

// Widths shared by the header and the rows, so that their columns line up.
struct MonitorColumns {
  int number;
  int name;
  int ip;
  int status;
  int goods;
  int menu;
  int goodsBarMargin;  // puts the goods bar under "=товары="
};

// One device's row: its number, name and address and its three bars, grey at first.
class DevicePanel : public QFrame {
  Q_OBJECT
 public:
  DevicePanel(const TDevice& device, const MonitorColumns& columns, const BarPictures& pictures,
              QWidget* parent = nullptr);

  uint32_t PackedAddress() const { return packedAddress_; }
  const QString& IpText() const { return ipText_; }
  // Sets the bar the code names; any other code changes nothing.
  void Apply(int code);
  BarLight Light(MonitorBar bar) const;

 private:
  const BarPictures& pictures_;
  uint32_t packedAddress_;
  QString ipText_;
  std::array<QLabel*, 3> bars_;  // status, goods, menu
};

// "Мониторинг устройств": one row per device of the registry with whether it
// answers the ping and the results of its last loads as the service tells
// them. Watches only while shown; closing hides it.
class MonitorWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Order { kNumber, kName, kIp };

  MonitorWindow(const TDevices& devices, MessageBoxes& boxes, QWidget* parent = nullptr,
                MonitorSources sources = {});

  // Builds the rows by number and starts watching; an open window comes to the front.
  void Open();
  // The rows, top to bottom.
  const std::vector<DevicePanel*>& Panels() const { return panels_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* NewHeader();
  void BuildPanels(Order order);
  void ClearPanels();
  void StartWatching();
  // The poller ends within its time-outs; the scheduler after the sweep under way.
  void StopWatching();
  void ShowCheck(quint32 packedAddress, int code);
  void ShowStatus(const std::vector<DeviceLoadState>& states);
  void GreyGoods();
  void ShowSweepFailure(const QString& errorClass, const QString& message);

  const TDevices& devices_;
  MessageBoxes& boxes_;
  const MonitorSources sources_;
  const BarPictures pictures_;
  const MonitorColumns columns_;
  QScrollArea* area_;
  QVBoxLayout* rows_;
  QLabel* empty_;
  std::vector<DevicePanel*> panels_;
  std::unique_ptr<TTCPMonitor> pinger_;
  std::unique_ptr<TListener> poller_;
  bool showingFailure_ = false;
};

}  // namespace configurator::ui
