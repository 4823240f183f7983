/*
 * Tests three helpers: the mapping from locale strings to numeric language identifiers, which
 * locale variable GetLanguage reads first, and OpenWebsite launching an xdg-open found on PATH.
 * The opener tests swap in a shell script that records its arguments, then poll the file system
 * and the process's child list. The child is not awaited by OpenWebsite, so these tests wait for
 * both.
 */
#include "win/win.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace pixlib;
using testing_support::EnvGuard;

namespace {

// One table row: a locale string and the identifier languageFromLocale should give for it.
struct LocaleCase {
  const char *locale;
  int langid;
};

class LocaleToLangid : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleToLangid, Maps) {
  EXPECT_EQ(languageFromLocale(GetParam().locale), GetParam().langid) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleToLangid,
    ::testing::Values(
        // The two Portuguese identifiers the converter looks for, and only these locales give them.
        LocaleCase{"pt_BR.UTF-8", 1046}, LocaleCase{"pt_BR", 1046}, LocaleCase{"pt_PT.UTF-8", 2070},
        LocaleCase{"pt_PT.ISO-8859-15@euro", 2070}, LocaleCase{"pt", 2070}, LocaleCase{"pt.UTF-8", 2070},
        // Other Portuguese-speaking regions are Portuguese, but neither of those two.
        LocaleCase{"pt_AO.UTF-8", 0x16}, LocaleCase{"pt_MZ", 0x16}, LocaleCase{"pt_CV.UTF-8", 0x16},
        // Case is forgiven the way glibc forgives it.
        LocaleCase{"PT_br.utf8", 1046},
        // No locale, or the portable one, is US English.
        LocaleCase{"", 1033}, LocaleCase{"C", 1033}, LocaleCase{"POSIX", 1033}, LocaleCase{"C.UTF-8", 1033},
        LocaleCase{"en_US.UTF-8", 1033}, LocaleCase{"en_GB.UTF-8", 2057}, LocaleCase{"en", 1033},
        LocaleCase{"de_DE.UTF-8", 0x0407}, LocaleCase{"de_AT", 0x0C07}, LocaleCase{"fr_CA.UTF-8", 0x0C0C},
        LocaleCase{"es_ES.UTF-8", 0x0C0A}, LocaleCase{"es_MX", 0x080A}, LocaleCase{"zh_TW.UTF-8", 0x0404},
        LocaleCase{"zh", 0x0804}, LocaleCase{"ru_RU.KOI8-R", 0x0419}, LocaleCase{"ja_JP.eucJP", 0x0411},
        // Unknown languages have no identifier of their own.
        LocaleCase{"xx_YY.UTF-8", 0x1000}, LocaleCase{"tlh", 0x1000}),
    [](const ::testing::TestParamInfo<LocaleCase> &info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so every other
      // character becomes '_'. The index prefix keeps names distinct and non-empty: row 10, the
      // empty locale, becomes "10_".
      std::string name = std::to_string(info.index) + "_" + info.param.locale;
      for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

TEST(GetLanguage, ReadsTheLocaleVariablesInPrecedenceOrder) {
  struct Case {
    // std::nullopt leaves a variable unset for that case, while "" sets it to an empty value.
    std::optional<std::string> lcAll, lcMessages, lang;
    int expected;
  };
  const Case cases[] = {
      {"pt_BR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 1046},
      {std::nullopt, "pt_PT.UTF-8", "fr_FR.UTF-8", 2070},
      {std::nullopt, std::nullopt, "pt_BR.UTF-8", 1046},
      // An empty variable counts as unset, as it does for setlocale.
      {"", "", "pt_PT.UTF-8", 2070},
      {"C", std::nullopt, "pt_BR.UTF-8", 1033},
  };
  for (const Case &c : cases) {
    // The guards live only for this loop pass, so each case starts from its own three variables.
    EnvGuard all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    EXPECT_EQ(GetLanguage(), c.expected) << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-")
                                         << " " << c.lang.value_or("-");
  }
}

TEST(OpenWebsite, HandsTheAddressToXdgOpenAndLeavesNoZombie) {
  testing_support::TempDir dir;
  const auto record = dir / "record";
  // The fake opener prints its argument count and then each argument on its own line. It writes to
  // a temporary name and renames it, so the poll below never reads a half-written record.
  testing_support::writeFile(dir / "xdg-open",
                             "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$RECORD.tmp\"\nmv \"$RECORD.tmp\" \"$RECORD\"\n");
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  EnvGuard path("PATH", dir.path().string() + ":" + std::getenv("PATH"));
  EnvGuard recordVar("RECORD", record.string());

  // A blank and a semicolon would split or chain commands if a shell were involved.
  OpenWebsite("https://example.org/a b;touch pwned");

  // Waits at most 500 × 10 ms, five seconds, because the opener runs after OpenWebsite returns.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A count of 1 shows that the blank and the semicolon reached the opener inside one argument.
  EXPECT_EQ(testing_support::readFile(record), "1\nhttps://example.org/a b;touch pwned\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

  int zombies = -1;
  // Polls until the finished opener has been reaped; -1 only marks a count not yet read.
  for (int i = 0; i < 500 && (zombies = testing_support::zombieChildren()) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(zombies, 0);
}

TEST(OpenWebsite, MissingOpenerIsSilent) {
  testing_support::TempDir empty;
  // With only an empty directory on PATH no opener exists; both calls, including the null address,
  // must return without leaving a child behind.
  EnvGuard path("PATH", empty.path().string());
  OpenWebsite("https://example.org/");
  OpenWebsite(nullptr);
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

} // namespace
