/*
 * Stateless conversions between bytes and hexadecimal text. For a card's reply, uidText checks the
 * status through statusText and statusCarriesUid before hexBytes formats the rest, and cardNumber
 * strips the blanks from that text. buildPanelCommand goes the other way and turns field texts
 * into bytes with fieldByte, after cleanSendText has cleaned the data.
 */
#include "devices/chipcard_rules.h"

#include <QStringList>

namespace devices {

QByteArray cardUidRequest(bool iso14443a) {
  QByteArray command(5, '\0');
  command[0] = char(0xFF);
  command[1] = char(0xCA);
  command[2] = char(iso14443a ? 0x01 : 0x00);
  return command;
}

QString hexBytes(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size() * 3);
  // Without the quint8 cast a byte from 80 up would be negative where char is signed. CA gives "CA
  // ", 5 gives "05 ".
  for (const char byte : bytes)
    text += QStringLiteral("%1 ").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
  return text;
}

QString statusText(const QByteArray& reply) {
  if (reply.size() < 2) return QString();
  return QString::fromLatin1(reply.right(2).toHex()).toUpper();
}

bool statusCarriesUid(const QString& status) {
  return status == QLatin1String("9000") || status == QLatin1String("6282");
}

std::optional<QString> uidText(const QByteArray& reply) {
  if (!statusCarriesUid(statusText(reply))) return std::nullopt;
  // The status check has already ruled out replies under two bytes, so two can be cut off.
  return hexBytes(reply.chopped(2));
}

QString cardNumber(const QString& uidText) {
  QString number = uidText;
  number.remove(QLatin1Char(' '));
  return number;
}

std::uint8_t fieldByte(const QString& text) {
  // Two digits at most keep the value within FF, so the narrowing below loses nothing.
  if (text.isEmpty() || text.size() > 2) return 0;
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  return ok ? std::uint8_t(value) : 0;
}

QString cleanSendText(int mode, const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  // The cut comes before the filter, so characters dropped below still count towards the 99.
  const QString head = text.mid(begin, qMin<qsizetype>(end - begin, 99));
  QString kept;
  for (const QChar c : head) {
    const bool drop = mode == 0 ? (c == u'\r' || c == u'\n') : c == u' ';
    if (!drop) kept += c;
  }
  return kept;
}

int filterHexKey(int keyCode) {
  if (keyCode >= 'a' && keyCode <= 'f') return keyCode - 'a' + 'A';
  if (keyCode >= 0 && keyCode <= 31) return keyCode;
  if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'F')) return keyCode;
  return 0;
}

PanelCommand buildPanelCommand(const PanelFields& fields) {
  using Stop = PanelCommand::Stop;
  if (fields.cla.isEmpty()) return {Stop::EmptyCla, {}};
  QByteArray bytes;
  bytes += char(fieldByte(fields.cla));
  bytes += char(fields.ins.isEmpty() ? 0 : fieldByte(fields.ins));
  // An empty P1 ends the command early: CLA "FF" alone gives FF, with INS "CA" it gives FF CA. The
  // cut removes the 0 that stood in for an empty INS.
  if (fields.p1.isEmpty()) return {Stop::None, bytes.left(fields.ins.isEmpty() ? 1 : 2)};
  bytes += char(fieldByte(fields.p1));
  if (fields.p2.isEmpty()) return {Stop::EmptyP2, {}};
  bytes += char(fieldByte(fields.p2));
  const bool withLe = !fields.le.isEmpty();
  if (fields.lc.isEmpty()) {
    if (withLe) bytes += char(fieldByte(fields.le));
    return {Stop::None, bytes};
  }
  const int lc = fieldByte(fields.lc);
  bytes += char(lc);
  if (lc > 0) {
    const QString data = cleanSendText(1, cleanSendText(0, fields.data));
    // An odd last digit makes no pair: with Lc 02, "12 34" passes as 12 34, but "12 3" holds one
    // pair and stops. Pairs beyond Lc are ignored.
    if (data.size() / 2 < lc) return {Stop::ShortData, {}};
    for (int i = 0; i < lc; ++i) bytes += char(fieldByte(data.mid(2 * i, 2)));
  }
  if (withLe) bytes += char(fieldByte(fields.le));
  return {Stop::None, bytes};
}

CardGuestView cardGuestView(const QString& entry) {
  const QStringList parts = entry.split(QLatin1Char(';'));
  auto part = [&parts](int i) { return parts.value(i); };
  return {part(0), part(2) + QLatin1Char(' ') + part(1),
          QStringLiteral("Um ") + part(3) + QStringLiteral(" Uhr wurde der Gast")};
}

}  // namespace devices
