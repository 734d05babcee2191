#include "common/Big5Text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <vector>

namespace {
// ICU's code page 950 table (standard Big5 plus F9D6-F9FE and the euro sign).
constexpr char kConverter[] = "windows-950";
constexpr char16_t kReplacement = 0xFFFD;

// ETEN's kana, Cyrillic and enclosed numbers, which code page 950 maps to private use:
// runs of consecutive pairs that map to consecutive characters.
struct Run {
  int firstPair;
  char16_t firstChar;
  int count;
};
constexpr Run kEtenRuns[] = {
    {0xC6A1, 0x30FE, 1},  {0xC6A2, 0x309D, 2},  {0xC6A4, 0x3005, 1},  {0xC6A5, 0x3041, 83},
    {0xC6F8, 0x30A1, 7},  {0xC740, 0x30A8, 63}, {0xC7A1, 0x30E7, 16}, {0xC7B1, 0x0414, 2},
    {0xC7B3, 0x0401, 1},  {0xC7B4, 0x0416, 7},  {0xC7BB, 0x0423, 19}, {0xC7CE, 0x0451, 1},
    {0xC7CF, 0x0436, 26}, {0xC7E9, 0x2460, 10}, {0xC7F3, 0x2474, 10},
};

bool privateUse(char16_t c) {
  return c >= 0xE000 && c <= 0xF8FF;
}

// Unassigned and illegal input alike become one replacement character.
void writeReplacement(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                      UConverterCallbackReason reason, UErrorCode *err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

struct ConverterCloser {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
}  // namespace

char16_t Big5Text::etenCharacter(int pair) {
  for (const Run &run : kEtenRuns) {
    if (pair >= run.firstPair && pair < run.firstPair + run.count)
      return char16_t(run.firstChar + (pair - run.firstPair));
  }
  return 0;
}

QString Big5Text::decode(const QByteArray &bytes) {
  if (bytes.isEmpty()) return QString("");
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(kConverter, &err));
  if (U_FAILURE(err)) return QString(bytes.size(), QChar(kReplacement));
  ucnv_setToUCallBack(conv.get(), writeReplacement, nullptr, nullptr, nullptr, &err);
  // Each byte gives at most one UTF-16 unit.
  std::vector<UChar> out(size_t(bytes.size()) + 1);
  std::vector<int32_t> offsets(out.size(), -1);
  UChar *target = out.data();
  const char *source = bytes.constData();
  ucnv_toUnicode(conv.get(), &target, out.data() + out.size(), &source,
                 bytes.constData() + bytes.size(), offsets.data(), true, &err);
  const qsizetype length = target - out.data();
  if (U_FAILURE(err)) return QString(bytes.size(), QChar(kReplacement));
  for (qsizetype i = 0; i < length; ++i) {
    if (!privateUse(out[size_t(i)])) continue;
    const int32_t at = offsets[size_t(i)];
    const int pair =
        at >= 0 && at + 1 < bytes.size() ? (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]) : 0;
    const char16_t eten = etenCharacter(pair);
    out[size_t(i)] = eten ? eten : kReplacement;
  }
  return QString(reinterpret_cast<const QChar *>(out.data()), length);
}
