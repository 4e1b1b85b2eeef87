#include "guest/ascii_fold.h"

#include <algorithm>
#include <array>

namespace guest {
namespace {

// Characters the register query cannot take, each to the letter that replaces it.
constexpr std::array<FoldRow, 227> kFold = {{
    {u'\u00C0', 'A'},  // À
    {u'\u00C1', 'A'},  // Á
    {u'\u00C2', 'A'},  // Â
    {u'\u00C3', 'A'},  // Ã
    {u'\u00C4', 'A'},  // Ä
    {u'\u00C5', 'A'},  // Å
    {u'\u00C6', 'A'},  // Æ ligature: first letter only
    {u'\u00C7', 'C'},  // Ç
    {u'\u00C8', 'E'},  // È
    {u'\u00C9', 'E'},  // É
    {u'\u00CA', 'E'},  // Ê
    {u'\u00CB', 'E'},  // Ë
    {u'\u00CC', 'I'},  // Ì
    {u'\u00CD', 'I'},  // Í
    {u'\u00CE', 'I'},  // Î
    {u'\u00CF', 'I'},  // Ï
    {u'\u00D0', 'd'},  // Ð small letter for a capital (Đ U+0110 becomes D)
    {u'\u00D2', 'O'},  // Ò
    {u'\u00D3', 'o'},  // Ó small letter for a capital (Ò U+00D2 becomes O)
    {u'\u00D4', 'o'},  // Ô small letter for a capital
    {u'\u00D5', 'o'},  // Õ small letter for a capital
    {u'\u00D6', 'o'},  // Ö small letter for a capital
    {u'\u00D8', 'o'},  // Ø small letter for a capital
    {u'\u00DE', 'T'},  // Þ thorn: T as in Th
    {u'\u00E0', 'a'},  // à
    {u'\u00E1', 'a'},  // á
    {u'\u00E2', 'a'},  // â
    {u'\u00E3', 'a'},  // ã
    {u'\u00E5', 'a'},  // å
    {u'\u00E6', 'a'},  // æ ligature: first letter only
    {u'\u00E7', 'c'},  // ç
    {u'\u00E8', 'e'},  // è
    {u'\u00E9', 'e'},  // é
    {u'\u00EA', 'e'},  // ê
    {u'\u00EB', 'e'},  // ë
    {u'\u00EC', 'i'},  // ì
    {u'\u00ED', 'i'},  // í
    {u'\u00EE', 'i'},  // î
    {u'\u00EF', 'i'},  // ï
    {u'\u00F0', 'd'},  // ð eth: d
    {u'\u00F1', 'n'},  // ñ n with tilde: n
    {u'\u00F2', 'o'},  // ò
    {u'\u00F3', 'o'},  // ó
    {u'\u00F4', 'o'},  // ô
    {u'\u00F9', 'u'},  // ù
    {u'\u00FA', 'u'},  // ú
    {u'\u00FB', 'u'},  // û
    {u'\u00FD', 'y'},  // ý
    {u'\u00FE', 't'},  // þ thorn: t as in th
    {u'\u0100', 'A'},  // Ā
    {u'\u0101', 'a'},  // ā
    {u'\u0102', 'A'},  // Ă
    {u'\u0103', 'a'},  // ă
    {u'\u0104', 'A'},  // Ą
    {u'\u0105', 'a'},  // ą
    {u'\u0106', 'C'},  // Ć
    {u'\u0107', 'c'},  // ć
    {u'\u0108', 'C'},  // Ĉ
    {u'\u0109', 'c'},  // ĉ
    {u'\u010A', 'C'},  // Ċ
    {u'\u010B', 'c'},  // ċ
    {u'\u010C', 'C'},  // Č
    {u'\u010D', 'c'},  // č
    {u'\u010E', 'D'},  // Ď
    {u'\u010F', 'd'},  // ď
    {u'\u0110', 'D'},  // Đ
    {u'\u0111', 'd'},  // đ
    {u'\u0112', 'E'},  // Ē
    {u'\u0113', 'e'},  // ē
    {u'\u0114', 'E'},  // Ĕ
    {u'\u0115', 'e'},  // ĕ
    {u'\u0116', 'E'},  // Ė
    {u'\u0117', 'e'},  // ė
    {u'\u0119', 'e'},  // ę
    {u'\u011B', 'e'},  // ě
    {u'\u011D', 'g'},  // ĝ
    {u'\u011F', 'g'},  // ğ
    {u'\u0121', 'g'},  // ġ
    {u'\u0123', 'g'},  // ģ
    {u'\u0125', 'h'},  // ĥ
    {u'\u0127', 'h'},  // ħ
    {u'\u0129', 'i'},  // ĩ
    {u'\u012B', 'i'},  // ī
    {u'\u012D', 'i'},  // ĭ
    {u'\u012F', 'i'},  // į
    {u'\u0131', 'i'},  // ı
    {u'\u0135', 'j'},  // ĵ
    {u'\u0137', 'k'},  // ķ
    {u'\u0138', 'k'},  // ĸ no base letter
    {u'\u013A', 'l'},  // ĺ
    {u'\u013C', 'l'},  // ļ
    {u'\u013D', 'l'},  // Ľ small letter for a capital
    {u'\u013F', 'l'},  // Ŀ small letter for a capital
    {u'\u0142', 'l'},  // ł
    {u'\u0143', 'N'},  // Ń
    {u'\u0144', 'n'},  // ń
    {u'\u0145', 'N'},  // Ņ
    {u'\u0146', 'n'},  // ņ
    {u'\u0147', 'N'},  // Ň
    {u'\u0148', 'n'},  // ň
    {u'\u0149', 'n'},  // ŉ
    {u'\u014A', 'n'},  // Ŋ no base letter; small letter for a capital
    {u'\u014C', 'O'},  // Ō
    {u'\u014D', 'o'},  // ō
    {u'\u014E', 'O'},  // Ŏ
    {u'\u014F', 'o'},  // ŏ
    {u'\u0150', 'O'},  // Ő
    {u'\u0151', 'o'},  // ő
    {u'\u0152', 'O'},  // Œ ligature: first letter only
    {u'\u0153', 'o'},  // œ ligature: first letter only
    {u'\u0154', 'R'},  // Ŕ
    {u'\u0155', 'r'},  // ŕ
    {u'\u0156', 'R'},  // Ŗ
    {u'\u0157', 'r'},  // ŗ
    {u'\u0159', 'r'},  // ř
    {u'\u015B', 's'},  // ś
    {u'\u015F', 's'},  // ş
    {u'\u0160', 'S'},  // Š
    {u'\u0161', 's'},  // š
    {u'\u0163', 't'},  // ţ
    {u'\u0165', 't'},  // ť
    {u'\u0167', 't'},  // ŧ
    {u'\u0168', 'U'},  // Ũ
    {u'\u016A', 'U'},  // Ū
    {u'\u016B', 'u'},  // ū
    {u'\u016C', 'U'},  // Ŭ
    {u'\u016D', 'u'},  // ŭ
    {u'\u016E', 'U'},  // Ů
    {u'\u016F', 'u'},  // ů
    {u'\u0170', 'U'},  // Ű
    {u'\u0171', 'u'},  // ű
    {u'\u0172', 'U'},  // Ų
    {u'\u0173', 'u'},  // ų
    {u'\u0174', 'W'},  // Ŵ
    {u'\u0175', 'w'},  // ŵ
    {u'\u0176', 'Y'},  // Ŷ
    {u'\u0177', 'y'},  // ŷ
    {u'\u0178', 'y'},  // Ÿ small letter for a capital (Ŷ U+0176 becomes Y)
    {u'\u017A', 'z'},  // ź
    {u'\u017C', 'z'},  // ż
    {u'\u017E', 'z'},  // ž
    {u'\u018F', 'e'},  // Ə no base letter; small letter for a capital
    {u'\u01A1', 'o'},  // ơ
    {u'\u01B0', 'u'},  // ư
    {u'\u01CE', 'a'},  // ǎ
    {u'\u01D0', 'i'},  // ǐ
    {u'\u01D2', 'o'},  // ǒ
    {u'\u01DF', 'a'},  // ǟ
    {u'\u01E5', 'g'},  // ǥ
    {u'\u01E9', 'k'},  // ǩ
    {u'\u01EB', 'o'},  // ǫ
    {u'\u01ED', 'o'},  // ǭ
    {u'\u01EF', 'e'},  // ǯ no base letter
    {u'\u01F0', 'j'},  // ǰ
    {u'\u01F5', 'g'},  // ǵ
    {u'\u01FB', 'a'},  // ǻ
    {u'\u01FD', 'a'},  // ǽ ligature: first letter only
    {u'\u01FF', 'o'},  // ǿ
    {u'\u0219', 's'},  // ș
    {u'\u021B', 't'},  // ț
    {u'\u021F', 'h'},  // ȟ
    {u'\u022B', 'o'},  // ȫ
    {u'\u022F', 'o'},  // ȯ
    {u'\u0231', 'o'},  // ȱ
    {u'\u0233', 'y'},  // ȳ
    {u'\u023D', 'l'},  // Ƚ small letter for a capital
    {u'\u0259', 'e'},  // ə no base letter
    {u'\u0292', 'e'},  // ʒ no base letter
    {u'\u1E03', 'b'},  // ḃ
    {u'\u1E0B', 'd'},  // ḋ
    {u'\u1E11', 'd'},  // ḑ
    {u'\u1E21', 'g'},  // ḡ
    {u'\u1E25', 'h'},  // ḥ
    {u'\u1E27', 'h'},  // ḧ
    {u'\u1E31', 'k'},  // ḱ
    {u'\u1E41', 'm'},  // ṁ
    {u'\u1E45', 'n'},  // ṅ
    {u'\u1E57', 'p'},  // ṗ
    {u'\u1E61', 's'},  // ṡ
    {u'\u1E63', 's'},  // ṣ
    {u'\u1E6B', 't'},  // ṫ
    {u'\u1E81', 'w'},  // ẁ
    {u'\u1E83', 'w'},  // ẃ
    {u'\u1E85', 'w'},  // ẅ
    {u'\u1E8D', 'x'},  // ẍ
    {u'\u1E8F', 'y'},  // ẏ
    {u'\u1E91', 'z'},  // ẑ
    {u'\u1E93', 'z'},  // ẓ
    {u'\u1EA1', 'a'},  // ạ
    {u'\u1EA3', 'a'},  // ả
    {u'\u1EA5', 'a'},  // ấ
    {u'\u1EA7', 'a'},  // ầ
    {u'\u1EAB', 'a'},  // ẫ
    {u'\u1EAD', 'a'},  // ậ
    {u'\u1EAF', 'a'},  // ắ
    {u'\u1EB1', 'a'},  // ằ
    {u'\u1EB3', 'a'},  // ẳ
    {u'\u1EB5', 'a'},  // ẵ
    {u'\u1EB7', 'a'},  // ặ
    {u'\u1EB9', 'e'},  // ẹ
    {u'\u1EBB', 'e'},  // ẻ
    {u'\u1EBD', 'e'},  // ẽ
    {u'\u1EBF', 'e'},  // ế
    {u'\u1EC1', 'e'},  // ề
    {u'\u1EC5', 'e'},  // ễ
    {u'\u1EC7', 'e'},  // ệ
    {u'\u1EC9', 'i'},  // ỉ
    {u'\u1ECA', 'i'},  // Ị small letter for a capital (ị U+1ECB becomes i too)
    {u'\u1ECB', 'i'},  // ị
    {u'\u1ECD', 'o'},  // ọ
    {u'\u1ECF', 'o'},  // ỏ
    {u'\u1ED1', 'o'},  // ố
    {u'\u1ED3', 'o'},  // ồ
    {u'\u1ED9', 'o'},  // ộ
    {u'\u1EDB', 'o'},  // ớ
    {u'\u1EDD', 'o'},  // ờ
    {u'\u1EE5', 'u'},  // ụ
    {u'\u1EE7', 'u'},  // ủ
    {u'\u1EE9', 'u'},  // ứ
    {u'\u1EEB', 'u'},  // ừ
    {u'\u1EED', 'u'},  // ử
    {u'\u1EEF', 'u'},  // ữ
    {u'\u1EF1', 'u'},  // ự
    {u'\u1EF3', 'y'},  // ỳ
    {u'\u1EF5', 'y'},  // ỵ
    {u'\u1EF7', 'y'},  // ỷ
    {u'\u1EF9', 'y'},  // ỹ
}};

constexpr char16_t kFirst = 0x00C0;
constexpr char16_t kLast = 0x1EF9;

// Direct lookup over U+00C0..U+1EF9: 0 where the character is not folded.
const std::array<char, kLast - kFirst + 1>& lookup() {
  static const auto table = [] {
    std::array<char, kLast - kFirst + 1> t{};
    for (const FoldRow& r : kFold) t[r.from - kFirst] = r.to;
    return t;
  }();
  return table;
}

}  // namespace

std::span<const FoldRow> asciiFoldRows() {
  return kFold;
}

QChar AsciiFold(QChar c) {
  const char16_t u = c.unicode();
  if (u < kFirst || u > kLast) return c;
  const char to = lookup()[u - kFirst];
  return to ? QChar(QLatin1Char(to)) : c;
}

QString StripAccents(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && AsciiFold(text[i]) == text[i]) ++i;
  if (i == text.size()) return text;
  QString out = text;
  QChar* d = out.data();
  for (; i < out.size(); ++i) d[i] = AsciiFold(d[i]);
  return out;
}

}  // namespace guest
