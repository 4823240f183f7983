// Desktop integration: interface language and opening web pages.
#pragma once

#include <string_view>

namespace pixlib {

/// Windows language identifiers the converter tells apart.
inline constexpr int kLangPortugueseBrazil = 1046;   // 0x0416
inline constexpr int kLangPortuguesePortugal = 2070; // 0x0816
inline constexpr int kLangEnglishUS = 1033;          // 0x0409
/// What Windows reports for a locale that has no identifier of its own.
inline constexpr int kLangCustomUnspecified = 0x1000;

/// The system's default interface language as a Windows LANGID. On POSIX it
/// is read from the session's locale (LC_ALL, then LC_MESSAGES, then LANG;
/// then /etc/default/locale and /etc/locale.conf); none, "C" or "POSIX"
/// means US English.
int GetLanguage();

/// Maps a POSIX locale name such as "pt_BR.UTF-8@euro" to a LANGID: a known
/// language and region give their identifier, a bare language its usual one,
/// a known language in an unlisted region the language-neutral identifier,
/// and an unknown language kLangCustomUnspecified. Empty, "C" and "POSIX"
/// give US English.
int languageFromLocale(std::string_view locale);

/// Opens `address` with the user's default handler (normally the web browser)
/// and returns at once; a failure has no visible effect.
void OpenWebsite(const char *address);

} // namespace pixlib
