// The toolkit's own texts and formats while the Russian toolkit is installed,
// and as they were once it is gone.
#include "configurator/ui/RussianToolkit.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDialogButtonBox>
#include <QPushButton>

#include "configurator/ui/tests/UiTestSupport.h"

namespace configurator::ui {
namespace {

QString ButtonText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text();
}

TEST(RussianToolkitTest, StandardButtonsDatesAndNumbersAreRussianWhileItLives) {
  testing::EnsureApplication();
  const QString englishYes = ButtonText(QDialogButtonBox::Yes);
  {
    const RussianToolkit russian;
    ASSERT_TRUE(russian.Translated()) << "qtbase_ru.qm is not installed";
    EXPECT_EQ(ButtonText(QDialogButtonBox::Yes), QStringLiteral("&Да"));
    EXPECT_EQ(ButtonText(QDialogButtonBox::No), QStringLiteral("&Нет"));
    EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), QStringLiteral("Отмена"));
    EXPECT_EQ(ButtonText(QDialogButtonBox::Open), QStringLiteral("Открыть"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat), "13.12.2026");
    // Thousands apart by a no-break space, a decimal comma.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1\u00A0234,5"));
  }
  EXPECT_EQ(ButtonText(QDialogButtonBox::Yes), englishYes);
}

}  // namespace
}  // namespace configurator::ui
