// The picture modules: snapshot names and slot widths, storing a guest's picture, JPEG files,
// the webcam's size in wc.ini and the capture form's size that follows from it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>

#include "biometrics/pictures.h"
#include "biometrics/webcam.h"
#include "camera_doubles.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/data_root.h"

using testsupport::filledPicture;
using testsupport::pictureBytes;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(SnapshotNames, PaddedStampsSortAsTheMomentsAndNeverCoincide) {
  auto none = [](const QString&) { return false; };
  struct Case {
    QDateTime moment;
    QString name;
  };
  const Case cases[] = {
      {at(2024, 3, 5, 9, 7, 4), "c:\\snapshot\\20240305090704snap.jpg"},
      // These two gave the same unpadded name.
      {at(2024, 1, 11, 10, 0, 0), "c:\\snapshot\\20240111100000snap.jpg"},
      {at(2024, 11, 1, 10, 0, 0), "c:\\snapshot\\20241101100000snap.jpg"},
      {at(2024, 12, 31, 23, 59, 59), "c:\\snapshot\\20241231235959snap.jpg"},
  };
  QStringList names;
  for (const Case& c : cases) {
    EXPECT_EQ(pictures::SnapshotPath(c.moment, none), c.name);
    names << c.name;
  }
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, QStringList({names[1], names[0], names[2], names[3]}));
}

TEST(SnapshotNames, ATakenNameGetsTheNextSuffixThatSortsAfterIt) {
  QStringList taken;
  auto used = [&taken](const QString& path) { return taken.contains(path); };
  const QDateTime moment = at(2026, 1, 15, 10, 0, 0);
  for (int i = 0; i < 11; ++i) {
    const auto path = pictures::SnapshotPath(moment, used);
    ASSERT_TRUE(path);
    taken << *path;
  }
  EXPECT_EQ(taken[0], "c:\\snapshot\\20260115100000snap.jpg");
  EXPECT_EQ(taken[1], "c:\\snapshot\\20260115100000snap_02.jpg");
  EXPECT_EQ(taken[10], "c:\\snapshot\\20260115100000snap_11.jpg");
  QStringList sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, taken);
  // The next second sorts after every name of this one.
  EXPECT_GT(*pictures::SnapshotPath(at(2026, 1, 15, 10, 0, 1), used), taken.last());
  // Every suffix used: no name.
  EXPECT_FALSE(pictures::SnapshotPath(moment, [](const QString&) { return true; }));
}

TEST(PhotoStrip, SlotWidthFollowsThePicturesShape) {
  struct Case {
    QSize picture;
    int twips;
  };
  for (const Case& c :
       {Case{{240, 320}, 1500}, Case{{320, 240}, 2055}, Case{{300, 300}, 2055}, Case{{1, 2}, 1500}})
    EXPECT_EQ(pictures::SlotWidthTwips(c.picture), c.twips) << c.picture.width();
}

TEST(PictureFiles, LoadsReadablePicturesOnly) {
  const QString good = "c:\\pics\\a.jpg";
  testsupport::putFile(good, pictureBytes(filledPicture(30, 40, Qt::red)));
  testsupport::putFile("c:\\pics\\b.jpg", "no picture");
  const auto loaded = pictures::LoadPicture(good);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(30, 40));
  EXPECT_FALSE(pictures::LoadPicture("c:\\pics\\b.jpg"));
  EXPECT_FALSE(pictures::LoadPicture("c:\\pics\\missing.jpg"));
  EXPECT_FALSE(pictures::LoadPicture(QString()));
}

TEST(GuestPictures, StoreCopiesWholeUnderTheKeyOrRefuses) {
  const QString folder = "c:\\Gast Bilder";
  ASSERT_TRUE(platform::makeFolder(folder));
  const QByteArray first = pictureBytes(filledPicture(20, 20, Qt::blue));
  const QByteArray second = pictureBytes(filledPicture(20, 30, Qt::green));
  testsupport::putFile("c:\\src\\one.jpg", first);
  testsupport::putFile("c:\\src\\two.jpg", second);
  const QString target = folder + "\\MEANxy01021980.jpg";
  EXPECT_EQ(pictures::GuestPictureFile(folder, "MEANxy01021980"), target);

  struct Case {
    QString source;
    QString key;
    pictures::Store result;
    QByteArray stored;  // the guest's picture afterwards
  };
  const Case cases[] = {
      {"c:\\src\\one.jpg", "MEANxy01021980", pictures::Store::Stored, first},
      // A later picture replaces the earlier one whole.
      {"c:\\src\\two.jpg", "MEANxy01021980", pictures::Store::Stored, second},
      {"c:\\src\\one.jpg", "", pictures::Store::NoGuest, second},
      {"c:\\src\\one.jpg", "  ", pictures::Store::NoGuest, second},
      {"c:\\src\\one.jpg", "..\\MEANxy01021980", pictures::Store::NoGuest, second},
      {"c:\\src\\missing.jpg", "MEANxy01021980", pictures::Store::NoPicture, second},
      {"", "MEANxy01021980", pictures::Store::NoPicture, second},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictures::StoreGuestPicture(c.source, folder, c.key), c.result)
        << c.key.toStdString();
    EXPECT_EQ(platform::readFileBytes(target), c.stored);
  }
  EXPECT_FALSE(platform::pathExists(folder + "\\.jpg"));
  // The sources stay.
  EXPECT_EQ(platform::readFileBytes("c:\\src\\one.jpg"), first);

  // A picture that cannot be replaced: the copy fails and the earlier one stands.
  QFile::setPermissions(platform::mapPath(target), QFileDevice::ReadOwner);
  EXPECT_EQ(pictures::StoreGuestPicture("c:\\src\\one.jpg", folder, "MEANxy01021980"),
            pictures::Store::CopyFailed);
  EXPECT_EQ(platform::readFileBytes(target), second);
}

TEST(GuestPictures, MessagesOfAStoreThatDidNotHappen) {
  using platform::MsgBoxScript;
  struct Case {
    pictures::Store result;
    QString text;
    QString title;
  };
  const Case cases[] = {
      {pictures::Store::NoGuest, "Kein Gast ausgewählt - das Bild wurde nicht gespeichert.",
       "QUENDAL Hinweis"},
      {pictures::Store::NoPicture, "Bitte Bilddatei auswählen.", "QUENDAL Hinweis"},
      {pictures::Store::CopyFailed, "Das Bild konnte nicht gespeichert werden.",
       "QUENDAL - Fehler"},
  };
  for (const Case& c : cases) {
    pictures::ShowStoreMessage(c.result);
    EXPECT_EQ(MsgBoxScript::last().text, c.text);
    EXPECT_EQ(MsgBoxScript::last().title, c.title);
  }
  const int shown = int(MsgBoxScript::shown().size());
  pictures::ShowStoreMessage(pictures::Store::Stored);
  EXPECT_EQ(MsgBoxScript::shown().size(), shown);
}

TEST(WebcamJpeg, SaveJpgWritesAJpegOfTheQualityOrFailsWithError5) {
  const QImage picture = filledPicture(64, 48, QColor(10, 120, 200));
  // A picture with detail, so that the quality shows in the size.
  QImage detailed(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) detailed.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));

  const QString file = "c:\\snapshot\\a.jpg";
  EXPECT_FALSE(webcam::SaveJPG(picture, file, webcam::JpegQuality));
  QImageReader reader(platform::mapPath(file));
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(64, 48));

  EXPECT_FALSE(webcam::SaveJPG(detailed, "c:\\q\\low.jpg", 10));
  EXPECT_FALSE(webcam::SaveJPG(detailed, "c:\\q\\high.jpg", 95));
  EXPECT_LT(platform::readFileBytes("c:\\q\\low.jpg")->size(),
            platform::readFileBytes("c:\\q\\high.jpg")->size());

  struct Case {
    QImage picture;
    QString path;
    int quality;
    QString description;
  };
  QFile::setPermissions(platform::mapPath(file), QFileDevice::ReadOwner);
  const Case failures[] = {
      {QImage(), "c:\\snapshot\\b.jpg", 70, "Speicherung des Bildes fehlgeschlagen. GDI+ Error:2"},
      {picture, "c:\\snapshot\\b.jpg", 101, "Speicherung des Bildes fehlgeschlagen. GDI+ Error:2"},
      // A file that cannot be replaced.
      {picture, file, 70, "Speicherung des Bildes fehlgeschlagen. GDI+ Error:1"},
  };
  for (const Case& c : failures) {
    const auto error = webcam::SaveJPG(c.picture, c.path, c.quality);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, 5);
    EXPECT_EQ(error->description, c.description);
  }
  EXPECT_FALSE(platform::pathExists("c:\\snapshot\\b.jpg"));
}

TEST(WebcamSize, PreviewAndFormSizeFromWcIni) {
  using iniDateien::SaveINISetting;
  const QString wc = webcam::sizeFile();
  EXPECT_EQ(wc, "c:\\ProgramData\\Qor\\quendal\\wc.ini");
  struct Case {
    const char* w;  // nullptr: key missing
    const char* h;
    QSize pixels;
    QSize formTwips;
  };
  const Case cases[] = {
      {nullptr, nullptr, {320, 240}, {9900, 4900}},  // the defaults: the minimum size
      {"640", "480", {640, 480}, {9900, 8500}},
      {"800", "600", {800, 600}, {12300, 10300}},
      {"abc", "", {0, 0}, {9900, 4900}},             // no number: nothing to show, the minimum size
      {"320.5", "241.5", {320, 242}, {9900, 4922}},  // whole pixels: halves to even
      {"426,67", "3a", {426, 3}, {9900, 4900}},      // a decimal comma ends the number
  };
  for (const Case& c : cases) {
    platform::deleteFile(wc);
    if (c.w) SaveINISetting(wc, "Format", "w", c.w);
    if (c.h) SaveINISetting(wc, "Format", "h", c.h);
    const webcam::PreviewSize size = webcam::ReadPreviewSize();
    EXPECT_EQ(webcam::capturePixels(size), c.pixels) << (c.w ? c.w : "-");
    EXPECT_EQ(webcam::formTwips(size), c.formTwips) << (c.w ? c.w : "-");
  }

  // A picture box's size in twips goes back as pixels: a measure that is no multiple of 15
  // keeps its decimal part.
  webcam::WritePreviewSize(QSize(9600, 6400));
  EXPECT_EQ(iniDateien::GetINISetting(wc, "Format", "w"), "640");
  EXPECT_EQ(iniDateien::GetINISetting(wc, "Format", "h"), "426.667");
  EXPECT_EQ(webcam::capturePixels(webcam::ReadPreviewSize()), QSize(640, 427));
}

}  // namespace
