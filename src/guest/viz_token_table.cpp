#include "guest/viz_token_table.h"

#include <array>

#include "guest/char_token_code.h"

namespace guest {
namespace {

// The reader program writes these; changing one breaks every VIZ.ini it hands over.
constexpr std::array<VizAccentToken, 8> kAccentTokens = {{
    {"vizqa1", u'\u00E1'},  // á
    {"vizqa2", u'\u00E0'},  // à
    {"vizqe1", u'\u00E9'},  // é
    {"vizqe2", u'\u00E8'},  // è
    {"vizqo1", u'\u00F3'},  // ó
    {"vizqo2", u'\u00F2'},  // ò
    {"vizqu1", u'\u00FA'},  // ú
    {"vizqu2", u'\u00F9'},  // ù
}};

bool isGermanRow(const ReplacementTable::Row& row) {
  static const QString german = QStringLiteral(u"\u00E4\u00F6\u00FC\u00DF");
  return row.to.size() == 1 && german.contains(row.to.at(0));
}

ReplacementTable build() {
  const std::vector<ReplacementTable::Row>& decoding = tokenDecodingTable().rows();
  std::vector<ReplacementTable::Row> rows;
  // ä, ö, ü, ß first, as the reader program's text holds them most often.
  for (const char16_t letter : {u'\u00E4', u'\u00F6', u'\u00FC', u'\u00DF'})
    for (const ReplacementTable::Row& row : decoding)
      if (row.to == QChar(letter)) rows.push_back(row);
  for (const VizAccentToken& accent : kAccentTokens)
    rows.push_back({QString::fromLatin1(accent.token), QString(QChar(accent.letter))});
  for (const ReplacementTable::Row& row : decoding)
    if (!isGermanRow(row)) rows.push_back(row);
  return ReplacementTable(std::move(rows));
}

}  // namespace

std::span<const VizAccentToken> vizAccentTokens() {
  return kAccentTokens;
}

const ReplacementTable& vizTokenTable() {
  static const ReplacementTable table = build();
  return table;
}

QString DecodeVizTokens(const QString& text) {
  return vizTokenTable().apply(text);
}

}  // namespace guest
