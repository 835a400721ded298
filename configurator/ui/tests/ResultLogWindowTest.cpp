// The result log window through its widgets, on a copy of the fixture log in
// the test's own folder.
#include "configurator/ui/ResultLogWindow.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "configurator/ui/ResultLogModel.h"
#include "configurator/ui/tests/UiTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui {
namespace {

namespace fs = std::filesystem;
using testing::RecordingMessageBoxes;
using testsupport::W;

// Each test works on its own copy of the fixture log, which it may append to, rewrite or remove
// while the window watches it.
class ResultLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    fs::copy_file(testsupport::SourceFile("configurator/data/tests/data/sclogo.csv"), path_);
    // The opener callback records every path it is asked to open and returns openSucceeds_, so a
    // test can make opening fail.
    window_ = std::make_unique<ResultLogWindow>(boxes_, [this](const QString& path) {
      opened_.push_back(path);
      return openSucceeds_;
    });
  }

  template <class Widget>
  Widget& Find(const char* name) {
    return testing::Child<Widget>(*window_, name);
  }
  // Counts the rows the table's model reports, so the search and the scale filter narrow this
  // count.
  int Rows() { return window_->Table().model()->rowCount(); }
  QVariant Cell(int row, int column, int role = Qt::DisplayRole) {
    auto* model = window_->Table().model();
    return model->data(model->index(row, column), role);
  }
  QStringList Column(int column) {
    QStringList texts;
    for (int row = 0; row < Rows(); ++row) texts << Cell(row, column).toString();
    return texts;
  }
  // Appends in binary mode with a CRLF ending, converting the line with W before it is written.
  void Append(const std::string& utf8Line) {
    std::ofstream(path_, std::ios::binary | std::ios::app) << W(utf8Line) << "\r\n";
  }
  QString PathText() const { return QString::fromStdString(path_.string()); }

  testsupport::TempDir temp_;
  fs::path path_ = temp_ / "sclogo.csv";
  RecordingMessageBoxes boxes_;
  std::vector<QString> opened_;
  bool openSucceeds_ = true;
  std::unique_ptr<ResultLogWindow> window_;
};

// The fixture has nine rows; the newest, 09:10:00, comes first and the oldest, 08:00:01, last.
TEST_F(ResultLogWindowTest, RowsStandNewestFirstAndEveryFailedResultIsMarked) {
  window_->Open(path_);
  ASSERT_EQ(Rows(), 9);
  EXPECT_EQ(Column(ResultLogModel::kWritten).first(), "01.12.2026 09:10:00");
  EXPECT_EQ(Column(ResultLogModel::kWritten).last(), "01.12.2026 08:00:01");
  // An empty code belongs to a line that carries no result code, and such a row is never marked.
  EXPECT_EQ(Column(ResultLogModel::kCode),
            QStringList({"0", "6", "1013", "", "2", "0", "", "", ""}));
  EXPECT_EQ(Cell(4, ResultLogModel::kFile).toString(), "Молочный_отдел.dat");
  for (int row = 0; row < Rows(); ++row) {
    const QString code = Cell(row, ResultLogModel::kCode).toString();
    // Failed means a code that is neither empty nor "0": "6" marks its row in every column, while
    // "0" and "" mark none.
    const bool failed = !code.isEmpty() && code != "0";
    for (int column = 0; column < ResultLogModel::kColumnCount; ++column) {
      EXPECT_EQ(Cell(row, column, Qt::BackgroundRole).isValid(), failed) << row << " " << column;
    }
    if (failed) {
      EXPECT_TRUE(Cell(row, ResultLogModel::kCode, Qt::ToolTipRole)
                      .toString()
                      .startsWith("Код " + code + ": "))
          << row;
    }
  }
  EXPECT_EQ(Cell(4, ResultLogModel::kText, Qt::ToolTipRole).toString(), "Код 2: Ошибка соединения");
  // The broken line stays in its place, as written, and is counted above the table.
  EXPECT_EQ(Cell(3, ResultLogModel::kText).toString(), "01.12.2026,09:03:20,192.168.0.94,0");
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains("Не разобрано строк: 1"));
  EXPECT_TRUE(Find<QPushButton>("OpenInSpreadsheet").isEnabled());

  // Sorting by code puts the highest first; back on the moment column, the written order.
  window_->Table().sortByColumn(ResultLogModel::kCode, Qt::DescendingOrder);
  EXPECT_EQ(Column(ResultLogModel::kCode).mid(0, 3), QStringList({"1013", "6", "2"}));
  // Ascending by the moment column returns the file's order, so the broken line, fourth from the
  // top of nine, is sixth from the top here.
  window_->Table().sortByColumn(ResultLogModel::kWritten, Qt::AscendingOrder);
  EXPECT_EQ(Column(ResultLogModel::kText).first(), "Service Started|ZevraSMD ver 1.4.2");
  EXPECT_EQ(Column(ResultLogModel::kText)[5], "01.12.2026,09:03:20,192.168.0.94,0");
}

TEST_F(ResultLogWindowTest, TheSearchAndTheScaleNarrowTheRows) {
  window_->Open(path_);
  // The scale list holds "all scales" first, then each address found in the log.
  auto& scales = Find<QComboBox>("ScaleFilter");
  QStringList choices;
  for (int i = 0; i < scales.count(); ++i) choices << scales.itemText(i);
  EXPECT_EQ(choices, QStringList({"Все весы", "192.168.0.91", "192.168.0.92", "192.168.0.93"}));

  struct Case {
    QString search;
    QString scale;
    QStringList files;
  };
  // Search and scale act together; the search ignores letter case, since "молочный" finds
  // "Молочный_отдел.dat".
  for (const auto& c : std::vector<Case>{
           {"молочный", "", {"Молочный_отдел.dat"}},
           {"", "192.168.0.91", {"plu091.dat", "plu091.dat", "plu091.dat"}},
           {"startimport", "192.168.0.91", {"plu091.dat"}},
           {"ошибка", "", {"plu000.dat", "93_1.jpg,93_2.jpg", "Молочный_отдел.dat"}},
           {"нет такого", "", {}},
       }) {
    Find<QLineEdit>("Search").setText(c.search);
    // An empty scale chooses index 0, all scales.
    scales.setCurrentIndex(c.scale.isEmpty() ? 0 : scales.findText(c.scale));
    EXPECT_EQ(Column(ResultLogModel::kFile), c.files) << c.search.toStdString();
  }
  Find<QLineEdit>("Search").clear();
  scales.setCurrentIndex(0);
  // Clearing both filters brings back all nine rows.
  EXPECT_EQ(Rows(), 9);
}

TEST_F(ResultLogWindowTest, ALineTheServiceAppendsShowsOnTopWithTheFiltersKept) {
  window_->Open(path_);
  auto& scales = Find<QComboBox>("ScaleFilter");
  scales.setCurrentIndex(scales.findText("192.168.0.92"));
  ASSERT_EQ(Rows(), 1);
  Append("01.12.2026,09:20:00,192.168.0.92,3,plu092.dat,Ошибка протокола");
  // The window follows the file on its own; the wait allows up to five seconds for the new row to
  // show.
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 2, 5000);
  EXPECT_EQ(Cell(0, ResultLogModel::kText).toString(), "Ошибка протокола");
  EXPECT_TRUE(Cell(0, ResultLogModel::kCode, Qt::BackgroundRole).isValid());
  EXPECT_EQ(scales.currentText(), "192.168.0.92");
}

TEST_F(ResultLogWindowTest, AHalfWrittenLineIsReadAgainWholeAndANewFileReplacesTheRows) {
  window_->Open(path_);
  ASSERT_EQ(Rows(), 9);
  // A line with no ending is shown at once as a tenth row, counted as not parsed, which makes two.
  std::ofstream(path_, std::ios::binary | std::ios::app) << "01.12.2026,09:20:00,192.168";
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 10, 5000);
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains("Не разобрано строк: 2"));
  // Completing the line rereads the same row whole: still ten rows, and one unparsed line again.
  Append(".0.92,0,plu092.dat,Успешная загрузка");
  QTRY_COMPARE_WITH_TIMEOUT(Cell(0, ResultLogModel::kScale).toString(), QString("192.168.0.92"),
                            5000);
  EXPECT_EQ(Rows(), 10);
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains("Не разобрано строк: 1"));

  // Archived: the service begins a new, shorter file.
  testsupport::WriteFileBytes(
      path_, W("01.12.2026,10:00:00|АРХИВАЦИЯ sclogo.csv (старше DaysForLog=30) ПРОИЗВЕДЕНА в "
               "/logs/LogArchive/sclogo.csv\r\n"));
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 1, 5000);
  EXPECT_TRUE(Cell(0, ResultLogModel::kText).toString().startsWith("АРХИВАЦИЯ"));
  EXPECT_TRUE(Find<QLabel>("Notice").isHidden());
}

TEST_F(ResultLogWindowTest, AFileThatCannotBeReadIsSaidAboveAnEmptyTableUntilItAppears) {
  // With no file the table is empty, the notice names the path and the spreadsheet button is
  // disabled.
  fs::remove(path_);
  window_->Open(path_);
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains(PathText()));
  EXPECT_FALSE(Find<QPushButton>("OpenInSpreadsheet").isEnabled());

  // Writing the file makes the rows appear and hides the notice, without opening the window again.
  Append("01.12.2026,09:20:00|Service Started|ZevraSMD ver 1.4.2");
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 1, 5000);
  EXPECT_TRUE(Find<QLabel>("Notice").isHidden());
  EXPECT_TRUE(Find<QPushButton>("OpenInSpreadsheet").isEnabled());

  // A folder in its place is refused and named.
  fs::remove(path_);
  // A directory at the log's path empties the table, and the notice names the path and says it is
  // not a regular file.
  fs::create_directory(path_);
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 0, 5000);
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains(PathText()));
  EXPECT_TRUE(Find<QLabel>("Notice").text().contains("не является обычным файлом"));
}

TEST_F(ResultLogWindowTest, TheSpreadsheetGetsTheFileOrAPlainMessageSaysNothingOpensIt) {
  window_->Open(path_);
  // The button hands the log's path to the opener; a successful open shows no box.
  Find<QPushButton>("OpenInSpreadsheet").click();
  EXPECT_EQ(opened_, std::vector<QString>{PathText()});
  EXPECT_TRUE(boxes_.shown.empty());
  // A failed open shows one error box that names the path and no particular spreadsheet program.
  openSucceeds_ = false;
  Find<QPushButton>("OpenInSpreadsheet").click();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "Ошибка");
  EXPECT_TRUE(boxes_.shown[0].text.contains(PathText()));
  EXPECT_FALSE(boxes_.shown[0].text.contains("Excel"));
}

}  // namespace
}  // namespace configurator::ui
