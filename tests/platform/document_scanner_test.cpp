// The document scanner layer: the station's scanner that is not there, and the demo's
// scanner that lays on the side files put into its folder, with their fields, the drawn or
// named photo and the JPEG it writes; a broken side file is a side with nothing on it.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

using platform::FolderDocumentScanner;
namespace docfield = platform::docfield;

TEST(DocumentScanner, TheStationHasNone) {
  platform::DocumentScanner& scanner = platform::documentScanner();
  EXPECT_FALSE(scanner.open());
  EXPECT_FALSE(scanner.setUpPhotos());
  EXPECT_EQ(scanner.takeDataSide(), std::nullopt);
  EXPECT_EQ(scanner.savePhoto("c:\\x.jpg"), std::nullopt);
  EXPECT_FALSE(platform::pathExists("c:\\x.jpg"));
}

class DemoScanner : public ::testing::Test {
 protected:
  void put(const char* name, const QByteArray& content) {
    QFile file(folder_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QTemporaryDir folder_;
};

TEST_F(DemoScanner, LaysOnTheSideFilesOfItsFolderOneByOne) {
  FolderDocumentScanner scanner(folder_.filePath("scanner"));
  ASSERT_TRUE(scanner.open());
  QSignalSpy detected(&scanner, &platform::DocumentScanner::documentDetected);
  EXPECT_FALSE(scanner.takeNextSide());
  EXPECT_EQ(detected.count(), 0);

  // The data side of a passport page with the holder's photo, and the back of a card.
  QImage picture(30, 40, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString pictureFile = folder_.filePath("gesicht.png");
  ASSERT_TRUE(picture.save(pictureFile));
  put("scanner/1-pass.ini",
      "[Seite]\r\n10103=SPERLING\r\n10102=MAX\r\n10113=19750312\r\n10131=P\r\nFoto=1\r\n");
  put("scanner/2-karte.ini", "[seite]\r\nfoto=" + pictureFile.toLocal8Bit() + "\r\n");
  put("scanner/3-kaputt.ini", "10103=OHNE ABSCHNITT\r\n\x01\x02");
  put("scanner/notiz.txt", "keine Seite");

  ASSERT_TRUE(scanner.takeNextSide());
  ASSERT_EQ(detected.count(), 1);
  EXPECT_EQ(detected.at(0).at(0).toInt(), platform::DocumentLaidOn);
  EXPECT_FALSE(QFile::exists(folder_.filePath("scanner/1-pass.ini")));
  EXPECT_EQ(scanner.takeDataSide(), true);
  EXPECT_EQ(scanner.field(docfield::Surname), "SPERLING");
  EXPECT_EQ(scanner.field(docfield::BirthDate), "19750312");
  EXPECT_EQ(scanner.field(docfield::MrzLine3), "");
  EXPECT_EQ(scanner.takePhotoSide(), true);
  EXPECT_EQ(scanner.photoPresent(), true);
  EXPECT_EQ(scanner.savePhoto("C:\\ProgramData\\Qor\\VIZImage.jpg"), 1);
  const auto jpeg = platform::readFileBytes("C:\\ProgramData\\Qor\\VIZImage.jpg");
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));
  EXPECT_EQ(QImage::fromData(*jpeg, "JPG").size(), scanner.photo().size());

  // A photo side named by its picture file: no data.
  ASSERT_TRUE(scanner.takeNextSide());
  EXPECT_EQ(scanner.takeDataSide(), false);
  EXPECT_EQ(scanner.takePhotoSide(), true);
  EXPECT_EQ(scanner.photo().size(), QSize(30, 40));

  // A broken file is a side with nothing readable on it.
  ASSERT_TRUE(scanner.takeNextSide());
  EXPECT_EQ(scanner.takeDataSide(), false);
  EXPECT_EQ(scanner.takePhotoSide(), false);
  EXPECT_EQ(scanner.photoPresent(), false);
  EXPECT_EQ(scanner.savePhoto("c:\\leer.jpg"), 0);

  // Other files are left alone.
  EXPECT_FALSE(scanner.takeNextSide());
  EXPECT_EQ(detected.count(), 3);
  EXPECT_TRUE(QFile::exists(folder_.filePath("scanner/notiz.txt")));
}

TEST_F(DemoScanner, AFolderThatCannotBeMadeIsNoScanner) {
  put("datei", "x");
  FolderDocumentScanner scanner(folder_.filePath("datei/scanner"));
  EXPECT_FALSE(scanner.open());
}

}  // namespace
