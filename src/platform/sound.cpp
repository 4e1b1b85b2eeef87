#include "platform/sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/paths.h"

namespace platform::sound {
namespace {

std::function<void(const QString&)>& installed() {
  static std::function<void(const QString&)> player;
  return player;
}

// The one effect of the program; it lives as long as the application object.
QSoundEffect* effect() {
  static QPointer<QSoundEffect> shared;
  if (!shared && QCoreApplication::instance())
    shared = new QSoundEffect(QCoreApplication::instance());
  return shared;
}

void playReal(const QString& systemPath) {
  const QString file = mapPath(systemPath);
  if (!QFileInfo(file).isFile()) return;
  QSoundEffect* sound = effect();
  if (!sound) return;
  sound->stop();
  // A source that cannot be decoded leaves the effect in its error state: nothing plays.
  sound->setSource(QUrl::fromLocalFile(file));
  sound->play();
}

}  // namespace

void play(const QString& systemPath) {
  if (const auto& player = installed()) {
    player(systemPath);
    return;
  }
  playReal(systemPath);
}

void installPlayer(std::function<void(const QString& systemPath)> player) {
  installed() = std::move(player);
}

}  // namespace platform::sound
