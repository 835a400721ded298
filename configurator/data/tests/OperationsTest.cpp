// The upload state, the lines and the final verdict of the operations, with a
// fake link whose outcomes the tests post; no window.
#include "configurator/data/Operations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "common/Version.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/data/tests/RegistryFixture.h"

namespace configurator {
namespace {

using testing::FakeOperationLink;

// Each test gets its own QCoreApplication, fake link and registry. application_ is declared before
// link_ and operations_, so it is built first and destroyed last.
class OperationsTest : public testing::RegistryFixture {
 protected:
  void SetUp() override {
    WriteIni(
        "[Main]\r\n"
        "[Device127.0.0.10]\r\nIP=127.0.0.10\r\nName=\xC2\xE5\xF1\xFB 10\r\n"
        "[Device127.0.0.9]\r\nIP=127.0.0.9\r\nName=\xC2\xE5\xF1\xFB 9\r\n");
    // Operations runs on the same link_, layouts_ and operators_ that the tests later drive or
    // edit.
    operations_ = std::make_unique<Operations>(link_, Load(), layouts_, operators_);
    // Each NewLines emission counts as one report even if its list is empty; ParametersResult
    // relies on that.
    QObject::connect(operations_.get(), &Operations::NewLines, [this](const QStringList& lines) {
      lines_ << lines;
      ++reports_;
    });
    QObject::connect(operations_.get(), &Operations::Finished,
                     [this](OperationEnd end) { ends_.push_back(end); });
  }
  // Starts "Синхронизировать время" and lets the start delay pass.
  void StartSyncTime() {
    // Waits up to 3 s for the fake link to record the start, which comes only after the start
    // delay.
    ASSERT_TRUE(operations_->Start(UploadCommand::kSyncTimeAll, ""));
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  }
  // Emits the result as the link would, with address 0 for an empty ip, and then runs the event
  // loop, so the Operations slots run before the test checks anything.
  void Post(int code, const std::string& ip) {
    emit link_.UploadResult(static_cast<UploadCode>(code),
                            ip.empty() ? 0 : NumberToInAddr(*IpToNumber(ip)));
    QCoreApplication::processEvents();
  }

  // QCoreApplication keeps references to argc and argv, so they are members declared before
  // application_ and outlive it.
  int argc_ = 1;
  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  FakeOperationLink link_;
  TDigiLayouts layouts_;
  TOperators operators_{temp_ / "Operators" / "oper.dat", 0x5D};
  // Built in SetUp after Load; declared after link_, so it is destroyed before the link it uses.
  std::unique_ptr<Operations> operations_;
  QStringList lines_;
  int reports_ = 0;
  std::vector<OperationEnd> ends_;
};

TEST_F(OperationsTest, AnOperationStartsOnceAfterTheDelayAndRunsUntilItsEnd) {
  QSignalSpy started(operations_.get(), &Operations::Started);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(operations_->Start(UploadCommand::kSyncTimeDevice, "127.0.0.9"));
  EXPECT_TRUE(operations_->Running());
  // A second start while the first waits for its delay does nothing.
  EXPECT_FALSE(operations_->Start(UploadCommand::kSearch, ""));
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  // The first start waits at least the start delay, allowing the timer to fire up to 50 ms early.
  EXPECT_GE(clock.elapsed(), Operations::kStartDelayMs - 50);
  EXPECT_EQ(started.count(), 1);
  // The link receives kSyncTimeDevice as 14, together with its target.
  EXPECT_EQ(link_.started.front(), (std::pair<int, std::string>{14, "127.0.0.9"}));

  // Nor while the link is busy.
  link_.busy = true;
  EXPECT_FALSE(operations_->Start(UploadCommand::kSyncTimeAll, ""));
  link_.busy = false;
  // A success for the device, then code 11, which closes the operation.
  Post(0, "127.0.0.9");
  Post(11, "");
  EXPECT_FALSE(operations_->Running());
  // One line per device outcome, headed by the scale's name and IP.
  EXPECT_EQ(lines_, QStringList({"Весы: Весы 9 (IP: 127.0.0.9) : Передача данных произведена !"}));
  EXPECT_EQ(ends_, std::vector<OperationEnd>{OperationEnd::kDone});
  EXPECT_EQ(OperationEndText(ends_.back()),
            QStringLiteral("Операция обмена данными успешно завершена !"));
}

// The upload works on what the window held when the delay had passed; later
// edits of the layouts and operators are the next upload's.
TEST_F(OperationsTest, AnUploadTakesTheLayoutsAndOperatorsAsTheyAreWhenItStarts) {
  auto layout = std::make_unique<TDigiLayout>(2, false);
  layout->keys.GetOrAddKey(1).code = 123;
  // AddLayout returns index 0; the snapshot checks that the layout's id is 1.
  ASSERT_EQ(layouts_.AddLayout(std::move(layout), true), 0);
  operators_.AddOperator(42, "AB", 500, 1, "123");
  ASSERT_TRUE(operations_->Start(UploadCommand::kOperators, ""));
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  // These edits come after the start and must not reach the snapshot.
  operators_.AddOperator(43, "CD", 500, 1, "456");
  layouts_.RemoveLayout(1);

  // The snapshot the fake link recorded when the upload started.
  const RegistrySnapshot& taken = link_.lastUpload;
  EXPECT_EQ(taken.operators,
            (std::vector<TOperator>{{.id = 42, .name = "AB", .pwd = "123", .maxplu = 500}}));
  ASSERT_EQ(taken.layouts.size(), 1u);
  EXPECT_EQ(taken.layouts[0].id, 1);
  EXPECT_EQ(taken.layouts[0].keys.FindKey(1)->code, 123);
  // Both registered devices go along in the snapshot.
  EXPECT_EQ(taken.devices.size(), 2u);
}

TEST_F(OperationsTest, EveryUploadCodeGivesItsLineAndAnyFailureTheIncompleteEnd) {
  struct Case {
    int code;
    const char* text;  // empty: no line
    bool failure;
  };
  // Codes 6, 8 and 10 give no line, yet they still count as failures.
  const Case cases[] = {
      {0, "Передача данных произведена !", false},
      {1, "Ошибка на уровне сокета !", true},
      {2, "Ошибка при попытке соединения !", true},
      {3, "Ошибка передачи данных !", true},
      {4, "Ошибка приема данных !", true},
      {5, "Ошибка протокола !", true},
      {6, "", true},
      {7, "Внутренняя ошибка !", true},
      {8, "", true},
      {9, "Нет связи с устройством !", true},
      {10, "", true},
      {19, "Ошибка ftp !", true},
      {21, "Ошибка ftp open error!", true},
      {22, "Ошибка ftp open session!", true},
      {23, "Ошибка ftp put file!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The fixture is not rebuilt between cases, so the lines, ends and recorded starts are cleared
    // by hand.
    lines_.clear();
    ends_.clear();
    link_.started.clear();
    StartSyncTime();
    Post(c.code, "127.0.0.10");
    const QString expected = QString::fromUtf8(c.text);
    EXPECT_EQ(lines_, expected.isEmpty()
                          ? QStringList()
                          : QStringList({"Весы: Весы 10 (IP: 127.0.0.10) : " + expected}));
    // The verdict comes only with code 11 and depends on whether any failure was seen before it.
    Post(11, "");
    ASSERT_EQ(ends_.size(), 1U);
    EXPECT_EQ(ends_.front(), c.failure ? OperationEnd::kIncomplete : OperationEnd::kDone);
    EXPECT_EQ(OperationEndText(ends_.front()),
              c.failure ? QStringLiteral(
                              "Обмен данными завершен не полностью !\rПроверьте список событий !")
                        : QStringLiteral("Операция обмена данными успешно завершена !"));
  }
}

// Each device the upload turns to is named with its position and the count; a
// cancel lets the device being served finish, no other starts, and the
// operation ends incomplete.
TEST_F(OperationsTest, ServedDevicesAreNamedAndACancelStopsAfterTheCurrentOne) {
  QStringList serving;
  QObject::connect(operations_.get(), &Operations::Serving,
                   [&serving](const QString& scale, int position, int count) {
                     serving << QStringLiteral("%1|%2/%3").arg(scale).arg(position).arg(count);
                   });
  for (const char* ip : {"127.0.0.10", "10.9.9.9", "127.0.0.9"})
    link_.devices.push_back(NumberToInAddr(*IpToNumber(ip)));
  // Nothing runs: the link is not bothered.
  operations_->Cancel();
  EXPECT_EQ(link_.cancels, 0);

  StartSyncTime();
  // The fake serves two of the three devices before the cancel.
  ASSERT_TRUE(link_.ServeNext());
  ASSERT_TRUE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_EQ(serving,
            QStringList({"Весы 10 (IP: 127.0.0.10)|1/3", "нет в списке (IP: 10.9.9.9)|2/3"}));
  operations_->Cancel();
  EXPECT_EQ(link_.cancels, 1);
  // After the cancel the fake refuses to serve the third device.
  EXPECT_FALSE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_EQ(serving.size(), 2);
  // Two lines, as many as the devices that were served.
  EXPECT_EQ(lines_.size(), 2);
  EXPECT_EQ(ends_, std::vector<OperationEnd>{OperationEnd::kIncomplete});
  EXPECT_FALSE(operations_->Running());
}

// Cancelled before the start delay has passed: the link is told as soon as it
// has the command, and the end is the incomplete one even if every device went well.
TEST_F(OperationsTest, ACancelDuringTheStartDelayReachesTheLinkOnceItStarts) {
  link_.devices = {NumberToInAddr(*IpToNumber("127.0.0.9")),
                   NumberToInAddr(*IpToNumber("127.0.0.10"))};
  ASSERT_TRUE(operations_->Start(UploadCommand::kSyncTimeAll, ""));
  // The cancel comes inside the start delay, so nothing reaches the link yet.
  operations_->Cancel();
  EXPECT_EQ(link_.cancels, 0);
  // Once the delay passes and the command starts, the pending cancel is passed on exactly once.
  QTRY_COMPARE_WITH_TIMEOUT(link_.cancels, 1, 3000);
  EXPECT_EQ(link_.started.size(), 1U);
  EXPECT_FALSE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_EQ(ends_, std::vector<OperationEnd>{OperationEnd::kIncomplete});
}

TEST_F(OperationsTest, ASearchThatEndsWellLeavesItsListToBeRead) {
  ASSERT_TRUE(operations_->Start(UploadCommand::kSearch, ""));
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  Post(11, "");
  EXPECT_EQ(ends_, std::vector<OperationEnd>{OperationEnd::kSearchDone});
  // The search end has no text to show.
  EXPECT_TRUE(OperationEndText(OperationEnd::kSearchDone).isEmpty());
}

// A line names its scale even when the address is no registered device's, or
// the outcome comes without an address.
TEST_F(OperationsTest, EveryDeviceLineNamesItsScale) {
  struct Case {
    const char* target;
    const char* address;  // empty: 0
    const char* line;
  };
  // Without an address the line is named from the target, registered or not; with neither, the
  // text for all devices and a dash stand in.
  const Case cases[] = {
      {"", "127.0.0.9", "Весы: Весы 9 (IP: 127.0.0.9) : Нет связи с устройством !"},
      {"", "10.9.9.9", "Весы: нет в списке (IP: 10.9.9.9) : Нет связи с устройством !"},
      {"", "", "Весы: все устройства (IP: —) : Нет связи с устройством !"},
      {"127.0.0.10", "", "Весы: Весы 10 (IP: 127.0.0.10) : Нет связи с устройством !"},
      {"10.1.1.1", "", "Весы: нет в списке (IP: 10.1.1.1) : Нет связи с устройством !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    lines_.clear();
    link_.started.clear();
    ASSERT_TRUE(operations_->Start(UploadCommand::kSyncTimeDevice, c.target));
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
    Post(9, c.address);
    Post(11, "");
    EXPECT_EQ(lines_, QStringList({QString::fromUtf8(c.line)}));
  }
}

TEST_F(OperationsTest, AReadReportGivesItsLine) {
  QSignalSpy reportRead(operations_.get(), &Operations::ReportRead);
  StartSyncTime();
  Post(12, "127.0.0.9");
  // A read report gives a line without the scale heading, emits ReportRead and ends nothing.
  EXPECT_EQ(lines_, QStringList({"Отчет весов считан !"}));
  EXPECT_EQ(reportRead.count(), 1);
  EXPECT_TRUE(ends_.empty());
}

// Only a send the service took reports the version it answered with.
TEST_F(OperationsTest, ParameterResultsAreLinesWithTheVersionVerdict) {
  QSignalSpy answered(operations_.get(), &Operations::ServiceAnswered);
  const QString own = QString::fromLatin1(common::kVersionText);
  struct Case {
    int code;
    QString version;
    QString start;  // empty: no line
    QString end;
    QString next = {};  // a second line, if any
  };
  const QString refused =
      "Весовой сервер отказал в приёме параметров. Причина записана в журнал сервиса.";
  const Case cases[] = {
      {0, own, "Передача параметров на сервер произведена ! ", "   ZevraSMD ver. " + own + " OK!"},
      {0, "0.9.1", "Передача параметров на сервер произведена ! ",
       "   ZevraSMD ver. 0.9.1 версия не совпадает!"},
      {1, "", "Ошибка на уровне сокета ! ", ""},
      {2, "", "Внутренняя ошибка ! ", ""},
      {3, "", "Сервер занят ! Произведите загрузку позже. ", ""},
      {4, "", "Невозможно установить связь с сервером ! ", ""},
      {5, "", "Ошибка обработки команды на сервере ! ", "", refused},
      {6, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    lines_.clear();
    reports_ = 0;
    answered.clear();
    // ParametersResult carries an outcome and the service's version text.
    emit link_.ParametersResult(static_cast<linkformat::LinkOutcome>(c.code), c.version);
    QCoreApplication::processEvents();
    // Only outcome 0 emits ServiceAnswered, with the version as its first argument.
    ASSERT_EQ(answered.count(), c.code == 0 ? 1 : 0);
    if (c.code == 0) {
      EXPECT_EQ(answered.front().front().toString(), c.version);
    }
    // Every outcome reports, with or without a line, so the last line is shown.
    EXPECT_EQ(reports_, 1);
    if (c.start.isEmpty()) {
      EXPECT_TRUE(lines_.isEmpty());
      continue;
    }
    // Outcome 5 adds a second line, which says where the reason was recorded.
    ASSERT_EQ(lines_.size(), c.next.isEmpty() ? 1 : 2);
    if (!c.next.isEmpty()) {
      EXPECT_EQ(lines_.back(), c.next);
    }
    const QString line = lines_.front();
    EXPECT_TRUE(line.startsWith(c.start)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(c.end)) << line.toStdString();
    // The date and the time stand between them.
    EXPECT_GT(line.size(), c.start.size() + c.end.size() + 6);
  }
}

TEST_F(OperationsTest, PackerResultsAreLines) {
  const std::vector<QString> texts{"Передача параметров на сервер произведена !",
                                   "Ошибка на уровне сокета !",
                                   "Внутренняя ошибка !",
                                   "Сервер занят ! Произведите загрузку позже.",
                                   "Невозможно установить связь с сервером !",
                                   "Ошибка обработки команды на сервере !",
                                   "Ошибка чтения отчета упаковщиков !",
                                   "Отчет упаковщиков считан !",
                                   "Ошибка записи отчета упаковщиков !",
                                   "Производится считывание отчета упаковщиков ..."};
  // Codes 0 to 10 give eleven reports but only ten lines, in code order; one code reports with no
  // line.
  for (int code = 0; code <= 10; ++code) emit link_.PackerResult(static_cast<PackerOutcome>(code));
  QCoreApplication::processEvents();
  EXPECT_EQ(lines_, QStringList(texts.begin(), texts.end()));
  EXPECT_EQ(reports_, 11);
}

}  // namespace
}  // namespace configurator
