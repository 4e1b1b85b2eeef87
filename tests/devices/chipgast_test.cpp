// The card-guest confirmation: entries from the console's hand-over shown newest first with
// their time, name and picture, confirmed one by one until the form unloads, the close symbol
// and the timer that brings the form back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include "devices/chipgast.h"
#include "platform/files.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "support/qt_print.h"

namespace {

const QString PictureFolder = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\pics");

// A landscape picture: left half red, right half blue.
QByteArray landscapeJpeg() {
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) image.setPixelColor(x, y, Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 95);
  return bytes;
}

class CardGuests : public ::testing::Test {
 protected:
  void SetUp() override { Settings::instance().GpicP->setPath(PictureFolder); }
  void TearDown() override { forms::unloadAll(); }
  static bool shown(const QWidget* w) { return !w->isHidden(); }
};

TEST_F(CardGuests, NewestFirstThenConfirmedOneByOneUntilTheFormUnloads) {
  ASSERT_TRUE(platform::writeFileAtomic(PictureFolder + "\\KEYA.jpg", landscapeJpeg()));
  cMain& c = cMain::instance();
  c.QueueCardGuest("KEYA;Anna;Meier;9:05");
  c.QueueCardGuest("KEYB;Jo;Ott;14:30");

  ASSERT_TRUE(forms::exists<chipgast>());
  chipgast& form = chipgast::instance();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(form.Label1->text(), "  Bitte Gast bestätigen");
  EXPECT_EQ(form.Label3->text(),
            "per Chipkarte automatisch eingelassen. Bitte das Bild vergleichen ob dieser Gast "
            "tatsächlich da ist.");
  EXPECT_EQ(form.Command1->text(), "Gast is anwesend.");
  EXPECT_EQ(form.Timer1->interval(), 5000);
  EXPECT_TRUE(form.Timer1->isActive());

  // The newest entry, without a picture file.
  EXPECT_EQ(form.gastlist->currentRow(), 1);
  EXPECT_EQ(form.gname->text(), "Ott Jo");
  EXPECT_EQ(form.Label2->text(), "Um 14:30 Uhr wurde der Gast");
  EXPECT_FALSE(shown(form.GBild));
  EXPECT_TRUE(shown(form.Label4));
  EXPECT_EQ(form.Label4->text(), "Kein Bild vorhanden");

  // Confirmed: the one before, with its picture stretched over the whole picture area.
  form.Command1_Click();
  ASSERT_EQ(form.gastlist->count(), 1);
  EXPECT_EQ(form.gname->text(), "Meier Anna");
  EXPECT_EQ(form.Label2->text(), "Um 9:05 Uhr wurde der Gast");
  ASSERT_TRUE(shown(form.GBild));
  const QImage shownPicture = form.GBild->pixmap().toImage();
  ASSERT_EQ(shownPicture.size(), form.GBild->size());
  const int w = shownPicture.width();
  const int h = shownPicture.height();
  EXPECT_GT(h * 2, w);  // the area's shape, not the picture's
  const QColor left = shownPicture.pixelColor(w / 4, h / 2);
  const QColor right = shownPicture.pixelColor(3 * w / 4, h / 2);
  EXPECT_GT(left.red(), 200);
  EXPECT_LT(left.blue(), 60);
  EXPECT_GT(right.blue(), 200);
  EXPECT_LT(right.red(), 60);

  // The last one confirmed: the form is gone with its list; the next entry starts afresh.
  form.Command1_Click();
  EXPECT_FALSE(forms::exists<chipgast>());
  c.QueueCardGuest("KEYC;Eva;Roth;10:00");
  ASSERT_EQ(chipgast::instance().gastlist->count(), 1);
  EXPECT_EQ(chipgast::instance().Label2->text(), "Um 10:00 Uhr wurde der Gast");
}

TEST_F(CardGuests, CloseSymbolHidesAndTheTimerBringsTheFormBack) {
  cMain::instance().QueueCardGuest("KEYA;Anna;Meier;9:05");
  chipgast& form = chipgast::instance();
  QTest::mouseClick(form.RX, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  form.Timer1_Timer();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.gname->text(), "Meier Anna");
  EXPECT_TRUE(form.Timer1->isActive());

  // A timer tick that finds the list empty unloads the form.
  form.gastlist->clear();
  form.Timer1_Timer();
  EXPECT_FALSE(forms::exists<chipgast>());
}

}  // namespace
