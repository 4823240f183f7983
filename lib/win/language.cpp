/*
 * Maps a POSIX locale name such as "pt_BR.UTF-8" to a Windows LANGID by looking it up in a fixed
 * table. languageFromLocale drops the codeset and modifier, lowercases the language and uppercases
 * the region. It tries the exact "ll_CC" entry first, then the bare language's identifier masked
 * to its language-neutral part. An unknown language gives kLangCustomUnspecified, and an empty,
 * "C" or "POSIX" locale gives kLangEnglishUS.
 */
#include "win/win.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pixlib {
namespace {

// One table entry. Names are compared byte for byte, so a lookup key must use the table's casing:
// a lowercase language and an uppercase region.
struct LocaleId {
  std::string_view name; // "ll" (the language's usual identifier) or "ll_CC"
  int langid;
};

// Windows LANGIDs of the common locales; a bare language maps to the
// identifier Windows uses when no region is given.
constexpr LocaleId kLocales[] = {
    {"af", 0x0436},    {"af_ZA", 0x0436}, {"ar", 0x0401},    {"ar_SA", 0x0401}, {"ar_EG", 0x0C01},
    {"ar_AE", 0x3801}, {"ar_MA", 0x1801}, {"bg", 0x0402},    {"bg_BG", 0x0402}, {"ca", 0x0403},
    {"ca_ES", 0x0403}, {"cs", 0x0405},    {"cs_CZ", 0x0405}, {"da", 0x0406},    {"da_DK", 0x0406},
    {"de", 0x0407},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"el", 0x0408},    {"el_GR", 0x0408}, {"en", 0x0409},    {"en_US", 0x0409},
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"en_SG", 0x4809}, {"es", 0x0C0A},    {"es_ES", 0x0C0A},
    {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CO", 0x240A}, {"es_CL", 0x340A}, {"es_PE", 0x280A},
    {"es_VE", 0x200A}, {"es_US", 0x540A}, {"et", 0x0425},    {"et_EE", 0x0425}, {"eu", 0x042D},
    {"eu_ES", 0x042D}, {"fa", 0x0429},    {"fa_IR", 0x0429}, {"fi", 0x040B},    {"fi_FI", 0x040B},
    {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"ga", 0x083C},    {"ga_IE", 0x083C}, {"gl", 0x0456},    {"gl_ES", 0x0456},
    {"he", 0x040D},    {"he_IL", 0x040D}, {"hi", 0x0439},    {"hi_IN", 0x0439}, {"hr", 0x041A},
    {"hr_HR", 0x041A}, {"hu", 0x040E},    {"hu_HU", 0x040E}, {"id", 0x0421},    {"id_ID", 0x0421},
    {"is", 0x040F},    {"is_IS", 0x040F}, {"it", 0x0410},    {"it_IT", 0x0410}, {"it_CH", 0x0810},
    {"ja", 0x0411},    {"ja_JP", 0x0411}, {"ka", 0x0437},    {"ka_GE", 0x0437}, {"kk", 0x043F},
    {"kk_KZ", 0x043F}, {"ko", 0x0412},    {"ko_KR", 0x0412}, {"lt", 0x0427},    {"lt_LT", 0x0427},
    {"lv", 0x0426},    {"lv_LV", 0x0426}, {"mk", 0x042F},    {"mk_MK", 0x042F}, {"ms", 0x043E},
    {"ms_MY", 0x043E}, {"nb", 0x0414},    {"nb_NO", 0x0414}, {"nl", 0x0413},    {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"nn", 0x0814},    {"nn_NO", 0x0814}, {"no", 0x0414},    {"no_NO", 0x0414},
    {"pl", 0x0415},    {"pl_PL", 0x0415}, {"pt", 0x0816},    {"pt_PT", 0x0816}, {"pt_BR", 0x0416},
    {"ro", 0x0418},    {"ro_RO", 0x0418}, {"ru", 0x0419},    {"ru_RU", 0x0419}, {"ru_UA", 0x0819},
    {"sk", 0x041B},    {"sk_SK", 0x041B}, {"sl", 0x0424},    {"sl_SI", 0x0424}, {"sq", 0x041C},
    {"sq_AL", 0x041C}, {"sr", 0x241A},    {"sr_RS", 0x241A}, {"sv", 0x041D},    {"sv_SE", 0x041D},
    {"sv_FI", 0x081D}, {"sw", 0x0441},    {"sw_KE", 0x0441}, {"th", 0x041E},    {"th_TH", 0x041E},
    {"tr", 0x041F},    {"tr_TR", 0x041F}, {"uk", 0x0422},    {"uk_UA", 0x0422}, {"ur", 0x0420},
    {"ur_PK", 0x0420}, {"vi", 0x042A},    {"vi_VN", 0x042A}, {"zh", 0x0804},    {"zh_CN", 0x0804},
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
};

// Linear scan that returns the first entry whose name matches exactly, or null. It depends on no
// ordering of the table.
const LocaleId *find(std::string_view name) {
  auto it = std::find_if(std::begin(kLocales), std::end(kLocales),
                         [&](const LocaleId &l) { return l.name == name; });
  return it == std::end(kLocales) ? nullptr : it;
}

// Maps each byte through caseMap. The cast to unsigned char keeps bytes above 127 from reaching
// tolower or toupper as negative values, which those functions do not accept. Non-letters pass
// through unchanged.
std::string lettersOf(std::string_view s, int (*caseMap)(int)) {
  std::string out;
  for (char c : s)
    out += static_cast<char>(caseMap(static_cast<unsigned char>(c)));
  return out;
}

} // namespace

int languageFromLocale(std::string_view locale) {
  // ll_CC.codeset@modifier: only the language and the region matter.
  std::string_view head = locale.substr(0, locale.find_first_of(".@"));
  // This also catches "C.UTF-8" (head "C") and values that begin with '.' or '@' (empty head).
  if (head.empty() || head == "C" || head == "POSIX")
    return kLangEnglishUS;

  std::size_t underscore = head.find('_');
  // With no underscore, substr(0, npos) takes the whole head as the language.
  std::string language = lettersOf(head.substr(0, underscore), ::tolower);
  const LocaleId *bare = find(language);
  // A bare language missing from the table, such as "xx", gives kLangCustomUnspecified.
  if (underscore == std::string_view::npos)
    return bare ? bare->langid : kLangCustomUnspecified;

  // Everything after the first underscore is the region, so "de_" gives an empty region and ends
  // in the fallback.
  std::string region = lettersOf(head.substr(underscore + 1), ::toupper);
  // Trace: "PT_br.UTF-8@euro" gives head "PT_br", language "pt" and region "BR", which matches
  // pt_BR, 0x0416. An unmatched pt_AO falls through with the bare entry 0x0816, and 0x0816 & 0x3FF
  // gives 0x16.
  if (const LocaleId *exact = find(language + "_" + region))
    return exact->langid;
  // A known language in a region without an identifier of its own: the
  // language-neutral identifier, so pt_AO is Portuguese but neither 1046 nor 2070.
  return bare ? (bare->langid & 0x3FF) : kLangCustomUnspecified;
}

} // namespace pixlib
