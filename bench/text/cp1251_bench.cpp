// The table-driven UTF-8 to Windows-1251 conversion against iconv on 64 MiB
// of Russian prose.
#include "ratio_reporter.h"
#include "text/stringf.h"

#include <iconv.h>
#include <random>

namespace {

// 64 MiB, that is 64 << 20 = 67,108,864 bytes of UTF-8 input.
constexpr std::size_t kSize = std::size_t{64} << 20;

// Appends randomly chosen words, each followed by a space, a sentence break or a line break, until
// the text reaches `size` bytes, then trims the overshoot back to `size` or just below it.
std::string cyrillicProse(std::size_t size) {
  static const char *const kWords[] = {
      "и",      "в",       "не",     "на",       "я",      "что",     "тот",    "быть",     "с",
      "он",     "а",       "весь",   "это",      "как",    "она",     "по",     "но",       "они",
      "к",      "у",       "ты",     "из",       "мы",     "за",      "вы",     "так",      "же",
      "от",     "сказать", "этот",   "который",  "мочь",   "человек", "о",      "один",     "ещё",
      "бы",     "такой",   "только", "себя",     "свой",   "какой",   "когда",  "уже",      "для",
      "вот",    "кто",     "да",     "говорить", "год",    "знать",   "мой",    "до",       "или",
      "если",   "время",   "рука",   "нет",      "самый",  "ни",      "стать",  "большой",  "даже",
      "другой", "наш",     "ну",     "под",      "где",    "дело",    "есть",   "сам",      "раз",
      "чтобы",  "два",     "там",    "чем",      "глаз",   "жизнь",   "первый", "день",     "тут",
      "во",     "ничто",   "потом",  "очень",    "со",     "хотеть",  "ли",     "при",      "голова",
      "надо",   "без",     "видеть", "идти",     "теперь", "тоже",    "стоять", "друг",     "дом",
      "сейчас", "можно",   "после",  "слово",    "здесь",  "думать",  "место",  "спросить", "через",
      "лицо",   "тогда",   "ведь",   "хороший",  "каждый", "новый",   "жить",   "ёлка",     "смотреть",
      "почему", "сторона", "просто", "нога",     "сидеть", "понять",
  };
  constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
  // A fixed seed gives the same text on every run, so timings compare across runs.
  std::mt19937 random(4);
  std::string text;
  // Each pass adds at most one 16-byte word and a 2-byte separator, so the final size stays under
  // this reservation and the loop never reallocates.
  text.reserve(size + 64);
  while (text.size() < size) {
    text += kWords[random() % kCount];
    // One draw in 16 ends a sentence, one in 16 ends a line after a comma, and the other 14 give a
    // plain space.
    const unsigned r = random() % 16;
    text += r == 0 ? ". " : r == 1 ? ",\n" : " ";
  }
  // Cut at a character boundary: UTF-8 continuation bytes are 10xxxxxx.
  std::size_t end = size;
  // The loop above leaves text.size() >= size, so text[size] exists. If `size` lands on the second
  // byte of a two-byte Cyrillic letter, that byte is a continuation byte, `end` steps back one to
  // the lead byte, and the letter is dropped whole.
  while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  text.resize(end);
  return text;
}

// Built once, on the first call, and shared by both benchmarks; each calls it before its timed
// loop, so generating the text is never timed.
const std::string &prose() {
  static const std::string text = cyrillicProse(kSize);
  return text;
}

void convertTable(benchmark::State &state) {
  const std::string &in = prose();
  // Every character of this text becomes one CP1251 byte against one or two UTF-8 bytes, so the
  // output is never longer than the input.
  std::string out(in.size() + 1, '\0');
  for (auto _ : state) {
    if (pixlib::ConvertUtf8ToCp1251(in.c_str(), out.data(), out.size()) != 1) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is counted in UTF-8 input bytes for both contenders, so their rates compare
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void convertIconv(benchmark::State &state) {
  const std::string &in = prose();
  std::string out(in.size() + 1, '\0');
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  for (auto _ : state) {
    char *inPtr = const_cast<char *>(in.data());
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

} // namespace

int main(int argc, char **argv) {
  benchmark::RegisterBenchmark("utf8 to cp1251/64 MiB Cyrillic/ConvertUtf8ToCp1251", convertTable)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("utf8 to cp1251/64 MiB Cyrillic/iconv", convertIconv)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("iconv");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
