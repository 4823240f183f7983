// Listings of generated trees. Nothing is sorted, so expected orders are
// taken from the order readdir gives for the same folder.
#include "files/listing.h"

#include "text/stringf.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <boost/filesystem/exception.hpp>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace pixlib;
using testing_support::EnvGuard;
using testing_support::TempDir;
using testing_support::writeFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Both selects the child role and carries the root of the tree to list; listedByCopy sets it on
// the copy's command line.
const char *const kTreeRole = "PIXAMP_LISTING_TEST_TREE";

// In this role the program lists the tree named by the variable, prints one
// "kind value" line for each entry each listing gave, and ends before
// GoogleTest starts. Listings run here when they need another user or
// another locale than the test's.
const bool kChildRole = [] {
  const char *tree = std::getenv(kTreeRole);
  if (!tree)
    return false;
  const std::string root = tree;
  // The root is given with a trailing slash and a bare jpg extension list, the forms the
  // ListingTree tests also pass.
  for (const std::string &file : dirFilesIncludingSubdirs(root + "/", "jpg"))
    std::cout << "file " << file << '\n';
  Names subdirs;
  // An empty prefix makes each printed subdir a path relative to the root, the form the parent
  // compares against.
  getSubdirsRecursive(subdirs, root, "");
  for (const std::string &subdir : subdirs)
    std::cout << "subdir " << subdir << '\n';
  // Only root entries whose extension is exactly jpg, printed as bare names since the last
  // argument is false.
  for (const std::string &entry : dir((root + "/*").c_str(), ";jpg;", false))
    std::cout << "jpg " << entry << '\n';
  // Full paths inside the locked folder; when the folder cannot be read the parent expects no line
  // of this kind.
  for (const std::string &entry : dir((root + "/locked/*").c_str(), true))
    std::cout << "locked " << entry << '\n';
  Names all;
  // The outcome becomes one line, so the parent can tell a raise from a return; only boost's
  // filesystem_error is caught, so another exception would end the copy without this line.
  try {
    get_all(root, ".jpg", all);
    std::cout << "get_all returned\n";
  } catch (const boost::filesystem::filesystem_error &) {
    std::cout << "get_all raised\n";
  }
  // std::_Exit skips static destructors and atexit handlers, so buffered output would be lost
  // without this flush.
  std::cout.flush();
  std::_Exit(0);
}();

// What the program at `exe`, a copy of this one, printed in the listing role
// for `root`, by kind. `before` comes first on its command line.
std::map<std::string, Names> listedByCopy(const std::string &before, const fs::path &exe, const fs::path &root) {
  // The shell runs `VAR='root' before 'exe'`, so `before` may be further assignments such as
  // LOCPATH and LC_ALL, or a command such as setpriv that runs exe with the variable already set.
  std::istringstream output(testing_support::commandOutput(std::string(kTreeRole) + "='" + root.string() + "' " +
                                                           before + " '" + exe.string() + "'"));
  std::map<std::string, Names> listed;
  // Each line is split at its first space, the kind becoming the key and the rest, blanks
  // included, the value: "file /t/tree/a b.jpg" adds "/t/tree/a b.jpg" under "file". A line with
  // no space gives npos, so both substr calls yield the whole line.
  for (std::string line; std::getline(output, line);)
    listed[line.substr(0, line.find(' '))].push_back(line.substr(line.find(' ') + 1));
  return listed;
}

// The names in `folder` in the order readdir gives them, "." and ".." too.
Names readdirOrder(const fs::path &folder) {
  Names names;
  // A folder that cannot be opened gives an empty list rather than an error.
  if (DIR *entries = ::opendir(folder.c_str())) {
    while (const dirent *entry = ::readdir(entries))
      names.push_back(entry->d_name);
    ::closedir(entries);
  }
  return names;
}

// Those of `wanted` that are in `folder`, in readdir's order, after `prefix`.
Names inReaddirOrder(const fs::path &folder, const std::set<std::string> &wanted, const std::string &prefix = "") {
  Names names;
  // Walking readdir's order keeps the listing's order, and a wanted name absent from the folder
  // simply does not appear. Example: wanted {c.png, a.jpg} with prefix "/t/" gives "/t/a.jpg"
  // before "/t/c.png" when readdir reports a.jpg first.
  for (const std::string &name : readdirOrder(folder))
    if (wanted.count(name))
      names.push_back(prefix + name);
  return names;
}

// Changes the process's current folder for its lifetime and switches back on destruction, so
// relative-path cases do not affect later tests; copying is deleted so the switch back happens
// once.
class CurrentFolder {
public:
  // old_ is filled before the change, so it holds the folder to return to.
  explicit CurrentFolder(const fs::path &folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(old_); }
  CurrentFolder(const CurrentFolder &) = delete;
  CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
  fs::path old_;
};

std::string converted(const std::string &text, unsigned from, unsigned to) {
  // The buffer stringConv returns is owned here and released by unique_ptr<char[]> after its text
  // is copied into the returned string.
  const std::unique_ptr<char[]> result(stringConv(text.c_str(), from, to));
  return result.get();
}

// Kept as byte strings so the exact bytes written to disk do not depend on the source file's
// encoding.
const std::string kEte = "\xC3\xA9t\xC3\xA9.jpg"; // été.jpg
const std::string kBadFile = "bad\xFF.jpg";       // not UTF-8
const std::string kUmlaut = "\xC3\xBC";           // ü
const std::string kBadFolder = "bad\xFE";         // not UTF-8

TEST(ListingWildcard, MatchesStarQuestionMarkAndAFinalDotStar) {
  // The cases pin down case-sensitive matching, ? taking one character of a valid sequence or one
  // stray byte, * taking any run including none, a final .* also matching a name with no dot, and
  // an empty pattern not matching the name a.
  const struct {
    const char *pattern, *name;
    bool matches;
  } cases[] = {
      {"*", "a.jpg", true},          {"*", ".", true},
      {"*.jpg", "a.jpg", true},      {"*.jpg", "a.JPG", false},
      {"*.jpg", "a.jpg.txt", false}, {"*.*", "a.b", true},
      {"*.*", "README", true},       {"a.*", "a", true},
      {"a.*", "ab", false},          {"a.*", "a.b.c", true},
      {"?.jpg", "c.jpg", true},      {"?.jpg", "\xC3\xA9.jpg", true}, // é is one character of two bytes
      {"?.jpg", "ab.jpg", false},    {"??", "\xC3\xA9", false},
      {"?", "\xFF", true},           {"*\xFF*", "bad\xFF.jpg", true},
      {"a*b*c", "aXbYbZc", true},    {"a*b*c", "aXbYbZ", false},
      {"a*b", "a", false},           {"exact", "exact", true},
      {"exact", "exactly", false},   {"", "a", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(detail::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
}

TEST(ListingEnvironment, ExpandsTheNamesThatAreSet) {
  EnvGuard home("PIXAMP_LISTING_HOME", std::string("/home/u"));
  EnvGuard empty("PIXAMP_LISTING_EMPTY", std::string(""));
  // The three variables cover set, set but empty, and unset.
  EnvGuard unset("PIXAMP_LISTING_UNSET", std::nullopt);
  // Only a %NAME% pair whose variable is set is replaced, an empty value still counting as set; an
  // unset name keeps its text and its closing % can open the next pair, so
  // "%PIXAMP_LISTING_UNSET%PIXAMP_LISTING_HOME%" keeps "%PIXAMP_LISTING_UNSET" and expands the
  // rest to /home/u.
  const struct {
    std::string text, expanded;
  } cases[] = {
      {"%PIXAMP_LISTING_HOME%/Music/", "/home/u/Music/"},
      {"a%PIXAMP_LISTING_HOME%b%PIXAMP_LISTING_HOME%", "a/home/ub/home/u"},
      {"%PIXAMP_LISTING_EMPTY%/x", "/x"},
      {"%PIXAMP_LISTING_UNSET%/x", "%PIXAMP_LISTING_UNSET%/x"},
      {"%PIXAMP_LISTING_UNSET%PIXAMP_LISTING_HOME%", "%PIXAMP_LISTING_UNSET/home/u"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"%", "%"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(detail::expandEnvironment(c.text), c.expanded) << c.text;
}

TEST(ListingNames, ValidNamesConvertAndOthersKeepTheirBytes) {
  // Fixing LC_ALL keeps the result from depending on the machine's own locale.
  EnvGuard locale("LC_ALL", std::string("C.UTF-8"));
  const struct {
    const char *what;
    std::string name;
    bool valid;
  } cases[] = {
      {"ASCII", "plain.jpg", true},
      {"accented", kEte, true},
      {"U+FFFD itself", "\xEF\xBF\xBD.jpg", true},
      {"a stray byte", kBadFile, false},
      {"a sequence cut off", "cut\xC3", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"an overlong slash", "\xC0\xAF", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The ASSERT first proves stringConv would change these bytes, so an unchanged result below
    // shows nameToUtf8 kept the raw bytes instead of the converter's output.
    if (!c.valid) {
      ASSERT_NE(converted(c.name, 0, 65001), c.name) << "stringConv must alter this name for the case to mean anything";
    }
    // In this locale every case, valid or not, must come back byte for byte.
    EXPECT_EQ(detail::nameToUtf8(c.name), c.name);
  }
}

// A tree with the awkward cases side by side:
//   a.jpg a.JPG a.jpeg c.png README été.jpg bad<FF>.jpg   files
//   linked.jpg -> a.jpg                                     a link to a file
//   folderlink.jpg -> sub, up -> ..                         links to folders
//   b.jpg/inner.jpg                                         a folder named like a file
//   .git/config.jpg .git/objects/                           a hidden folder
//   sub/b.png sub/deep/d.jpg ü/x.png bad<FE>/y.jpg         folders and what they hold
class ListingTree : public ::testing::Test {
protected:
  // Folders come before the files they hold and links come last, each target relative to the
  // link's folder: linked.jpg reaches a.jpg, folderlink.jpg reaches sub and up reaches the temp
  // folder above the tree.
  void SetUp() override {
    for (const char *folder : {"b.jpg", ".git/objects", "sub/deep"})
      fs::create_directories(root / folder);
    fs::create_directory(root / kUmlaut);
    fs::create_directory(root / kBadFolder);
    for (const std::string &file : {std::string("a.jpg"), std::string("a.JPG"), std::string("a.jpeg"),
                                    std::string("c.png"), std::string("README"), kEte, kBadFile})
      writeFile(root / file, "x");
    for (const char *file : {"b.jpg/inner.jpg", ".git/config.jpg", "sub/b.png", "sub/deep/d.jpg"})
      writeFile(root / file, "x");
    writeFile(root / kUmlaut / "x.png", "x");
    writeFile(root / kBadFolder / "y.jpg", "x");
    fs::create_symlink("a.jpg", root / "linked.jpg");
    fs::create_directory_symlink("sub", root / "folderlink.jpg");
    fs::create_directory_symlink("..", root / "up");
  }

  std::string path(const std::string &relative) const { return (root / relative).string(); }

  // Members initialise in declaration order, so temp exists before root is computed from it.
  EnvGuard locale{"LC_ALL", std::string("C.UTF-8")};
  TempDir temp;
  const fs::path root = temp / "tree";
  // What a ;jpg;png; listing of the root should give: a.JPG, a.jpeg, README, the folder b.jpg and
  // the link folderlink.jpg are all left out.
  const std::set<std::string> rootFilesJpgPng{"a.jpg", "c.png", kEte, kBadFile, "linked.jpg"};
  // The root's real subfolders; .git is hidden while folderlink.jpg and up are links, so none of
  // them is expected.
  const std::set<std::string> rootSubdirs{"b.jpg", "sub", kUmlaut, kBadFolder};
};

TEST_F(ListingTree, DirOfAFolderPatternGivesEveryEntryWithDotAndDotDot) {
  const Names all = readdirOrder(root);
  // Makes sure readdir reports .. here, so the comparison below really shows that dir keeps it.
  ASSERT_NE(std::find(all.begin(), all.end(), ".."), all.end());
  EXPECT_EQ(dir(path("*").c_str(), false), all);
  // With true every entry, . and .. included, comes back as the root plus a slash plus its name.
  EXPECT_EQ(dir(path("*").c_str(), true), inReaddirOrder(root, {all.begin(), all.end()}, root.string() + "/"));
  EXPECT_EQ(dir(path("a.*").c_str(), true), inReaddirOrder(root, {"a.jpg", "a.JPG", "a.jpeg"}, path("")));
  // A missing folder and a pattern that matches nothing both give an empty list rather than an
  // error.
  EXPECT_TRUE(dir(path("missing/*").c_str(), true).empty());
  EXPECT_TRUE(dir(path("nothing*").c_str(), true).empty());

  const CurrentFolder inRoot(root);
  // With no folder part, names are matched in the current folder and returned bare even though
  // full paths were asked for.
  EXPECT_EQ(dir("*.png", true), Names{"c.png"}) << "no folder part, no prefix";
}

TEST_F(ListingTree, DirWithExtensionsTakesFilesWhoseExtensionIsListedExactly) {
  const struct {
    const char *pattern, *extensions;
    std::set<std::string> wanted;
  } cases[] = {
      {"*", ";jpg;", {"a.jpg", kEte, kBadFile, "linked.jpg"}},
      {"*.*", ";png;jpg;", {"a.jpg", "c.png", kEte, kBadFile, "linked.jpg"}},
      {"a.*", ";jpg;JPG;jpeg;", {"a.jpg", "a.JPG", "a.jpeg"}},
      {"*", ";JPG;", {"a.JPG"}},
      {"*", ";README;", {"README"}},
      {"?.png", ";png;", {"c.png"}},
      {"*", ";jp;", {}},
      {"*", "jpg", {}},
      {"*", ";git;", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " with " + c.extensions);
    EXPECT_EQ(dir(path(c.pattern).c_str(), c.extensions, false), inReaddirOrder(root, c.wanted));
    // The same names are expected bare and with the root prefix, in readdir's order either way.
    EXPECT_EQ(dir(path(c.pattern).c_str(), c.extensions, true), inReaddirOrder(root, c.wanted, path("")));
  }
  EXPECT_TRUE(dir(path("missing/*").c_str(), ";jpg;", true).empty());
}

TEST_F(ListingTree, GetSubdirsAppendsFoldersNotBeginningWithADot) {
  Names expected{"kept"};
  const Names found = inReaddirOrder(root, rootSubdirs);
  expected.insert(expected.end(), found.begin(), found.end());
  for (const std::string &folder : {root.string(), root.string() + "/"}) {
    Names out{"kept"};
    // The folder is given with and without a trailing slash; both append the same bare names after
    // the existing entry.
    getSubdirs(out, folder);
    EXPECT_EQ(out, expected) << folder;
  }
  {
    const CurrentFolder inTemp(temp.path());
    Names out{"kept"};
    getSubdirs(out, "tree");
    EXPECT_EQ(out, expected) << "relative to the current folder";
  }
  // A missing path or a file appends nothing and leaves out untouched.
  for (const std::string &notAFolder : {path("missing"), path("a.jpg")}) {
    Names out{"kept"};
    getSubdirs(out, notAFolder);
    EXPECT_EQ(out, Names{"kept"}) << notAFolder;
  }
}

TEST_F(ListingTree, GetSubdirsRecursiveListsEachFolderBeforeItsContents) {
  const fs::path top = temp / "walk";
  for (const char *folder : {"a/c/e", "a/d", "b"})
    fs::create_directories(top / folder);
  // Expected preorder: each folder, then its subtree, siblings in readdir's order, the prefix
  // growing by a folder name and a slash per level. If readdir gives d before c under a, then a's
  // part is p/a, p/a/d, p/a/c, p/a/c/e.
  std::map<std::string, Names> subtree{{"c", {"p/a/c", "p/a/c/e"}}, {"d", {"p/a/d"}}, {"b", {"p/b"}}};
  subtree["a"] = {"p/a"};
  for (const std::string &child : inReaddirOrder(top / "a", {"c", "d"}))
    subtree["a"].insert(subtree["a"].end(), subtree[child].begin(), subtree[child].end());
  Names expected{"kept"};
  for (const std::string &child : inReaddirOrder(top, {"a", "b"}))
    expected.insert(expected.end(), subtree[child].begin(), subtree[child].end());

  Names out{"kept"};
  getSubdirsRecursive(out, top.string(), "p/");
  EXPECT_EQ(out, expected);

  Names inTree;
  getSubdirsRecursive(inTree, root.string(), "");
  EXPECT_EQ(std::set<std::string>(inTree.begin(), inTree.end()),
            (std::set<std::string>{"b.jpg", "sub", "sub/deep", kUmlaut, kBadFolder}))
      << "no hidden folder, no link, not the start folder";
  // The size check catches a folder listed twice, which the set comparison would hide.
  EXPECT_EQ(inTree.size(), 5u);
}

TEST_F(ListingTree, DirFilesIncludingSubdirsGivesTheStartFoldersFilesFirst) {
  Names subdirs;
  getSubdirsRecursive(subdirs, root.string(), "");
  const std::map<std::string, std::set<std::string>> filesIn{{"b.jpg", {"inner.jpg"}},
                                                             {"sub", {"b.png"}},
                                                             {"sub/deep", {"d.jpg"}},
                                                             {kUmlaut, {"x.png"}},
                                                             {kBadFolder, {"y.jpg"}}};
  // Expected: the root's files first, then each subfolder's files in the order getSubdirsRecursive
  // gave the folders.
  Names expected = inReaddirOrder(root, rootFilesJpgPng, path(""));
  // A second expectation built from dir with ;jpg;png; on the root and on each subfolder.
  Names twoPasses = dir(path("*.*").c_str(), ";jpg;png;", true);
  for (const std::string &subdir : subdirs) {
    const Names files = inReaddirOrder(root / subdir, filesIn.at(subdir), path(subdir + "/"));
    expected.insert(expected.end(), files.begin(), files.end());
    const Names listed = dir(path(subdir + "/*.*").c_str(), ";jpg;png;", true);
    twoPasses.insert(twoPasses.end(), listed.begin(), listed.end());
  }

  // The extension list has no surrounding semicolons here, unlike dir's.
  const Names files = dirFilesIncludingSubdirs(root.string() + "/", "jpg;png");
  EXPECT_EQ(files, expected);
  EXPECT_EQ(files, twoPasses) << "the same as getSubdirsRecursive followed by dir on each folder";
  for (const std::string &file : files)
    EXPECT_TRUE(fs::is_regular_file(file)) << file << " names its file, even when it is not UTF-8";
}

TEST_F(ListingTree, DirFilesIncludingSubdirsExpandsEnvironmentNames) {
  {
    const EnvGuard home("HOME", root.string());
    // sub's own file comes before those of sub/deep.
    EXPECT_EQ(dirFilesIncludingSubdirs("%HOME%/sub/", "png;jpg"), (Names{path("sub/b.png"), path("sub/deep/d.jpg")}));
  }
  const EnvGuard unset("PIXAMP_LISTING_UNSET", std::nullopt);
  // A folder literally named after the unset variable: the unexpanded text is then used as a
  // relative path from temp, and the results keep that relative form.
  fs::create_directory(temp / "%PIXAMP_LISTING_UNSET%");
  writeFile(temp / "%PIXAMP_LISTING_UNSET%" / "kept.jpg", "x");
  const CurrentFolder inTemp(temp.path());
  EXPECT_EQ(dirFilesIncludingSubdirs("%PIXAMP_LISTING_UNSET%/", "jpg"), Names{"%PIXAMP_LISTING_UNSET%/kept.jpg"});
}

// Each listing runs in a copy of this program, as a user the folder's
// permissions stop: root reads anything, so as root the copy runs as nobody.
TEST_F(ListingTree, UnreadableFolderIsSkippedByFindFileFormsAndRaisesInGetAll) {
  fs::create_directories(root / "locked" / "inner");
  writeFile(root / "locked" / "x.jpg", "x");
  // Others get read and enter access so the lower-privileged copy can walk the tree; links are
  // skipped because fs::permissions would act on what they point to.
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(temp.path()))
    if (!entry.is_symlink())
      fs::permissions(entry, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // The recursive iterator does not visit temp itself, so it is opened up separately.
  fs::permissions(temp.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const fs::path exe = temp / "listing_test";
  fs::copy_file("/proc/self/exe", exe);
  // The lock comes after the loop, so the loop could still enter locked and its inner folder.
  fs::permissions(root / "locked", fs::perms::none);

  // As root permissions would not stop the listing, so setpriv runs the copy with the ids and
  // group list it is given; otherwise the test's own user is already barred.
  const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  auto said = listedByCopy(asNobody, exe, root);
  // Owner access returns as soon as the copy has finished, before any check runs.
  fs::permissions(root / "locked", fs::perms::owner_all);

  const Names files = said["file"];
  // Only .jpg files, from every readable folder, with locked/x.jpg missing because locked is never
  // entered.
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
            (std::set<std::string>{path("a.jpg"), path(kEte), path(kBadFile), path("linked.jpg"),
                                   path("b.jpg/inner.jpg"), path("sub/deep/d.jpg"), path(kBadFolder + "/y.jpg")}));
  const Names subdirs = said["subdir"];
  EXPECT_NE(std::find(subdirs.begin(), subdirs.end(), "locked"), subdirs.end()) << "listed, though not entered";
  // The five subfolders of the tree plus locked itself, with nothing under it.
  EXPECT_EQ(subdirs.size(), 6u);
  // dir on the unreadable folder prints nothing.
  EXPECT_TRUE(said["locked"].empty());
  EXPECT_EQ(said["get_all"], Names{"raised"});
}

TEST(ListingSystemEncoding, NamesConvertFromANonUtf8Locale) {
  TempDir temp;
  const fs::path locales = temp / "locales";
  fs::create_directory(locales);
  const std::string makeLocale =
      "localedef -i el_GR -f ISO-8859-7 '" + (locales / "el_GR.ISO-8859-7").string() + "' 2>/dev/null";
  // localedef builds the locale into temp; without its source the test cannot run.
  if (std::system(makeLocale.c_str()) != 0)
    GTEST_SKIP() << "no Greek locale source to build ISO-8859-7 from";
  const fs::path root = temp / "tree";
  fs::create_directory(root);
  writeFile(root / "\xE1.jpg", "x"); // alpha in ISO-8859-7
  writeFile(root / "\xFF.jpg", "x"); // a byte ISO-8859-7 leaves unassigned
  writeFile(root / "plain.jpg", "x");
  fs::create_directory(root / "\xE1");

  // In a copy of this program: glibc leaks the search path of a locale found
  // through LOCPATH on every lookup, and the conversions look it up often.
  auto said = listedByCopy("LOCPATH='" + locales.string() + "' LC_ALL=el_GR.ISO-8859-7",
                           fs::read_symlink("/proc/self/exe"), root);
  // The form each on-disk name should take in the listing: the convertible name is converted, the
  // byte the encoding leaves unassigned is kept raw, and ASCII stays as it is.
  const std::map<std::string, std::string> utf8{
      {"\xE1.jpg", "\xCE\xB1.jpg"}, {"\xFF.jpg", "\xFF.jpg"}, {"plain.jpg", "plain.jpg"}};
  Names expectedNames, expectedFiles;
  // The expected order is readdir's order of the raw names, mapped name by name.
  for (const std::string &name : inReaddirOrder(root, {"\xE1.jpg", "\xFF.jpg", "plain.jpg"})) {
    expectedNames.push_back(utf8.at(name));
    expectedFiles.push_back(root.string() + "/" + utf8.at(name));
  }
  EXPECT_EQ(said["jpg"], expectedNames);
  EXPECT_EQ(said["file"], expectedFiles);
  // Folder names go through the same conversion.
  EXPECT_EQ(said["subdir"], Names{"\xCE\xB1"});
}

TEST(ListingGetAll, TakesFilesWhoseExtensionOccursAnywhereInTheText) {
  TempDir temp;
  const fs::path root = temp / "music";
  fs::create_directories(root / "sub");
  fs::create_directories(root / ".hidden");
  fs::create_directories(temp / "elsewhere");
  for (const char *file : {"a.mp3", "a.wav", "a.ogg", "README", "sub/b.mp3", ".hidden/c.mp3"})
    writeFile(root / file, "x");
  writeFile(temp / "elsewhere" / "far.mp3", "x");
  fs::create_symlink("a.ogg", root / "linked.mp3");
  fs::create_directory_symlink(temp / "elsewhere", root / "folderlink");
  const struct {
    const char *extensions;
    std::multiset<std::string> names;
  } cases[] = {
      {".mp3.wav", {"a.mp3", "a.wav", "README", "b.mp3", "c.mp3", "linked.mp3"}},
      {".ogg", {"a.ogg", "README"}},
      {"mp3", {"README"}},
      {".MP3", {"README"}},
      {"", {"README"}},
  };
  for (const auto &c : cases) {
    Names out{"kept"};
    get_all(root.string(), c.extensions, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "kept");
    // Names come back bare and are compared as a multiset, after the entry that was already there.
    EXPECT_EQ(std::multiset<std::string>(out.begin() + 1, out.end()), c.names) << c.extensions;
  }
  // A missing path or a file adds nothing and raises nothing.
  for (const fs::path &notAFolder : {temp / "missing", root / "a.mp3"}) {
    Names out{"kept"};
    get_all(notAFolder.string(), ".mp3", out);
    EXPECT_EQ(out, Names{"kept"}) << notAFolder;
  }
}

} // namespace
