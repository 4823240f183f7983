// The texts the search benchmarks run on, generated from a seed so that
// every run and every program sees the same bytes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pixbench {

// Running prose from a small vocabulary with roughly Zipf-like word
// frequencies, sentence capitals, commas, full stops and line breaks.
inline std::string englishLike(std::size_t size, std::uint32_t seed) {
  // Every word is lowercase ASCII, which the capitalising step below relies on. Earlier entries
  // get larger weights, so the order of the list sets how often each word is used.
  static const char *const kWords[] = {
      "the",     "of",       "and",    "to",       "a",      "in",      "is",       "it",       "you",
      "that",    "he",       "was",    "for",      "on",     "are",     "with",     "as",       "his",
      "they",    "be",       "at",     "one",      "have",   "this",    "from",     "or",       "had",
      "by",      "hot",      "word",   "but",      "what",   "some",    "we",       "can",      "out",
      "other",   "were",     "all",    "there",    "when",   "up",      "use",      "your",     "how",
      "said",    "an",       "each",   "she",      "which",  "do",      "their",    "time",     "if",
      "will",    "way",      "about",  "many",     "then",   "them",    "write",    "would",    "like",
      "so",      "these",    "her",    "long",     "make",   "thing",   "see",      "him",      "two",
      "has",     "look",     "more",   "day",      "could",  "go",      "come",     "did",      "number",
      "sound",   "no",       "most",   "people",   "my",     "over",    "know",     "water",    "than",
      "call",    "first",    "who",    "may",      "down",   "side",    "been",     "now",      "find",
      "any",     "new",      "work",   "part",     "take",   "get",     "place",    "made",     "live",
      "where",   "after",    "back",   "little",   "only",   "round",   "man",      "year",     "came",
      "show",    "every",    "good",   "me",       "give",   "our",     "under",    "name",     "very",
      "through", "just",     "form",   "sentence", "great",  "think",   "say",      "help",     "low",
      "line",    "differ",   "turn",   "cause",    "much",   "mean",    "before",   "move",     "right",
      "boy",     "old",      "too",    "same",     "tell",   "does",    "set",      "three",    "want",
      "air",     "well",     "also",   "play",     "small",  "end",     "put",      "home",     "read",
      "hand",    "port",     "large",  "spell",    "add",    "even",    "land",     "here",     "must",
      "big",     "high",     "such",   "follow",   "act",    "why",     "ask",      "men",      "change",
      "went",    "light",    "kind",   "off",      "need",   "house",   "picture",  "try",      "us",
      "again",   "animal",   "point",  "mother",   "world",  "near",    "build",    "self",     "earth",
      "father",  "head",     "stand",  "own",      "page",   "should",  "country",  "found",    "answer",
      "school",  "grow",     "study",  "still",    "learn",  "plant",   "cover",    "food",     "sun",
      "four",    "between",  "state",  "keep",     "eye",    "never",   "last",     "let",      "thought",
      "city",    "tree",     "cross",  "farm",     "hard",   "start",   "might",    "story",    "saw",
      "far",     "sea",      "draw",   "left",     "late",   "run",     "while",    "press",    "close",
      "night",   "real",     "life",   "few",      "north",  "open",    "seem",     "together", "next",
      "white",   "children", "begin",  "got",      "walk",   "example", "ease",     "paper",    "group",
      "always",  "music",    "those",  "both",     "mark",   "often",   "letter",   "until",    "mile",
      "river",   "car",      "feet",   "care",     "second", "book",    "carry",    "took",     "science",
      "eat",     "room",     "friend", "began",    "idea",   "fish",    "mountain", "stop",     "once",
      "base",    "hear",     "horse",  "cut",      "sure",   "watch",   "color",    "face",     "wood",
      "main",    "enough",   "plain",
  };
  constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
  std::vector<double> weights(kCount);
  // Word i gets weight 1/(i+1): "the" gets 1, "of" 0.5, the tenth word 0.1. discrete_distribution
  // divides by the sum, so the weights need not add up to 1.
  for (std::size_t i = 0; i < kCount; ++i)
    weights[i] = 1.0 / static_cast<double>(i + 1);
  // A given seed makes the engine yield the same sequence each time, so calls with one seed return
  // the same text. Word choice and punctuation draw from this one engine, so adding or reordering
  // a draw changes all the text after it.
  std::mt19937 random(seed);
  std::discrete_distribution<std::size_t> word(weights.begin(), weights.end());
  std::string text;
  // Each pass can end at most one word (eight letters at most) plus two characters past `size`, so
  // 64 spare bytes avoid a reallocation before the final resize.
  text.reserve(size + 64);
  std::size_t lineStart = 0;
  bool sentenceStart = true;
  // Each pass appends one word, an optional full stop or comma, then a space or a line break. When
  // `size` is 0 the loop never runs and the result is empty.
  while (text.size() < size) {
    std::string w = kWords[word(random)];
    // Subtracting 'a' and adding 'A' is correct only because every word starts with a lowercase
    // letter.
    if (sentenceStart)
      w[0] = static_cast<char>(w[0] - 'a' + 'A');
    text += w;
    // About one word in twelve ends a sentence with a full stop, and the next word is capitalised.
    // Of the other words, about one in fourteen gets a comma.
    sentenceStart = random() % 12 == 0;
    if (sentenceStart)
      text += '.';
    else if (random() % 14 == 0)
      text += ',';
    // The length is measured after the word and its punctuation, so a line breaks after the first
    // word that takes it past 72 bytes and runs slightly over 72.
    if (text.size() - lineStart > 72) {
      text += '\n';
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  // Cutting the overshoot gives exactly `size` bytes. The last word may be cut short, and the text
  // need not end with a line break.
  text.resize(size);
  return text;
}

// Bytes of every value, zero and those above 127 included, for searches that must not assume text.
inline std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

} // namespace pixbench
