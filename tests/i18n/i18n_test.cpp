// The languages: reading catalogs, finding the player's language, fitting text into a box,
// labels in the game's language, and the player's language and volumes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/i18n/Catalog.h"
#include "platform/i18n/Language.h"
#include "platform/i18n/TextLayout.h"
#include "platform/i18n/Translator.h"
#include "platform/prefs/Preferences.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Ui.h"

namespace fs = std::filesystem;
namespace i18n = eng::i18n;

namespace {

/// A .mo file as msgfmt writes one, in either byte order, from (key, translation) pairs.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool bigEndian = false) {
  // Seven 32-bit words make the 28-byte header, then come two tables of n (length, offset) pairs
  // at 8 bytes a pair, then the strings. With two entries the originals' table starts at 28, the
  // translations' at 44 and the strings at 60.
  std::string out;
  const auto put = [&](std::uint32_t v) {
    // Big-endian shifts by 24, 16, 8, 0 and little-endian by 0, 8, 16, 24; the cast keeps the low
    // byte each time.
    for (int i = 0; i < 4; ++i)
      out += static_cast<char>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  // The magic number goes through put like the rest, so the order of its bytes tells a reader the
  // order of the whole file.
  put(0x950412de);
  put(0);
  put(n);
  put(28);
  put(28 + 8 * n);
  // The hash table is optional in this format: its size is zero, and its offset points just behind
  // the two tables.
  put(0);
  put(28 + 16 * n);
  std::string strings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids, texts;
  const std::uint32_t base = 28 + 16 * n;
  for (const auto& [id, text] : entries) {
    // The length leaves out the closing zero byte, but the next string's offset counts it. A zero
    // inside a plural key is part of size(), so singular and plural stay together in one entry.
    ids.emplace_back(static_cast<std::uint32_t>(id.size()),
                     base + static_cast<std::uint32_t>(strings.size()));
    strings += id + '\0';
  }
  for (const auto& [id, text] : entries) {
    texts.emplace_back(static_cast<std::uint32_t>(text.size()),
                       base + static_cast<std::uint32_t>(strings.size()));
    strings += text + '\0';
  }
  for (const auto& [len, off] : ids) put(len), put(off);
  for (const auto& [len, off] : texts) put(len), put(off);
  return out + strings;
}

// Stored under the empty key, where a catalog describes itself: the language is read from here,
// and a charset other than UTF-8 is refused.
const std::string kHeader = "Language: de\nContent-Type: text/plain; charset=UTF-8\n";

/// Widths for layout tests: ASCII half an em, anything else a whole one.
class FakeMeasure final : public i18n::TextMeasure {
 public:
  // Counts characters and not bytes, since a UTF-8 continuation byte (10xxxxxx) adds nothing. At
  // 20 px "Cat" is 30 wide and a single kana 20.
  float width(const std::string& line, int px) const override {
    float w = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c < 0x80)
        w += 0.5f;
      else if ((c & 0xC0) != 0x80)
        w += 1.f;
    }
    return w * static_cast<float>(px);
  }
};

// Changes environment variables for one scope and puts the old values back at its end. A null
// value unsets the variable. The names are kept as bare pointers, so they must outlive the guard,
// as string literals do.
struct EnvGuard {
  explicit EnvGuard(std::vector<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      // The old value is copied before the change, because setenv may invalidate what getenv
      // returned. Nullopt marks a variable that did not exist, so that it is removed again and not
      // left behind empty.
      saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved)
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

}  // namespace

TEST(Catalog, ReadsTranslationsContextsAndPluralsInEitherByteOrder) {
  for (const bool big : {false, true}) {
    std::string error;
    // In a key, \x04 parts the context from the text and a zero byte parts the singular from the
    // plural. The explicit lengths 15 and 19 are needed because a string made from a plain literal
    // would end at that zero.
    const auto c = i18n::Catalog::parse(
        moFile({{"", kHeader},
                {"Sleep", "Schlafen"},
                {std::string("meter\x04Sleep"), "Schlaf"},
                {std::string("one cat\0%d cats", 15), std::string("eine Katze\0%d Katzen", 19)},
                {"Empty", ""}},
               big),
        error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->language(), "de");
    EXPECT_EQ(*c->find("Sleep"), "Schlafen");
    EXPECT_EQ(*c->find("Sleep", "meter"), "Schlaf");
    EXPECT_EQ(*c->find("one cat"), "eine Katze") << "a plural answers for its singular";
    EXPECT_EQ(c->find("Empty"), nullptr) << "an empty translation is none";
    EXPECT_EQ(c->find("Nothing"), nullptr);
  }
}

TEST(Catalog, RefusesDamagedFilesSayingWhat) {
  const std::string good = moFile({{"", kHeader}, {"Cat", "Katze"}});
  std::string pointsOut = good;
  // Byte 40 is the low byte of the little-endian offset 61, which becomes 127 while the file is
  // 125 bytes long. A longer kHeader could bring 127 back inside the file and spoil the case.
  pointsOut[28 + 8 + 4] = '\x7f';  // the second original's offset, far past the end
  std::string latin =
      moFile({{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}, {"Cat", "Katze"}});
  // Each case gets past the checks before its own: forty x's are long enough for a header, and the
  // cut at 40 keeps the header but ends inside the originals' table, which fills bytes 28 to 43.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "too short"},
      {"no magic", std::string(40, 'x'), "no .mo magic"},
      {"cut short", good.substr(0, 40), "run past the end"},
      {"offset outside", pointsOut, "points past the end"},
      {"not UTF-8", latin, "not in UTF-8"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(i18n::Catalog::parse(c.bytes, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

TEST(Language, FindsTheGamesLanguageForLocalesAndBrowserTags) {
  // A region without a catalog of its own takes the one of its language, so pt-PT gets pt_BR.
  // Chinese is the exception: zh-TW, zh_HK and zh-Hant get none, although zh_CN exists.
  const struct {
    const char* tag;
    const char* code;  // null: none of ours
  } cases[] = {
      {"de_AT.UTF-8", "de"}, {"de-DE", "de"},    {"fr_CA@euro", "fr"},
      {"es-419", "es"},      {"pt-PT", "pt_BR"}, {"pt_BR.utf8", "pt_BR"},
      {"ja_JP.UTF-8", "ja"}, {"zh-CN", "zh_CN"}, {"zh-Hans-SG", "zh_CN"},
      {"zh", "zh_CN"},       {"zh-TW", nullptr}, {"zh_HK.UTF-8", nullptr},
      {"zh-Hant", nullptr},  {"en_GB", "en"},    {"C", nullptr},
      {"POSIX", nullptr},    {"it_IT", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    const i18n::Language* l = i18n::match(c.tag);
    if (!c.code) {
      EXPECT_EQ(l, nullptr) << c.tag;
      continue;
    }
    ASSERT_NE(l, nullptr) << c.tag;
    EXPECT_STREQ(l->code, c.code) << c.tag;
  }
  // The order of the list decides: "it" and "zh-TW" match nothing, so "fr-BE" is taken before "de"
  // is looked at.
  EXPECT_STREQ(i18n::firstMatch({"it", "zh-TW", "fr-BE", "de"}).code, "fr");
  EXPECT_STREQ(i18n::firstMatch({"it"}).code, "en") << "no language of ours: English";
  // Every stored number names one language.
  for (const auto& l : i18n::languages()) EXPECT_EQ(i18n::byId(l.id), &l) << l.code;
}

TEST(Language, ReadsTheDesktopLocaleAsGettextDoes) {
  {
    // The LANGUAGE list comes first and the locale after it. With LC_ALL unset, LC_MESSAGES hides
    // LANG, so Spanish does not appear.
    EnvGuard env({{"LANGUAGE", "ja:de"},
                  {"LC_ALL", nullptr},
                  {"LC_MESSAGES", "fr_FR.UTF-8"},
                  {"LANG", "es_ES.UTF-8"}});
    EXPECT_EQ(i18n::systemLanguages(), (std::vector<std::string>{"ja", "de", "fr_FR.UTF-8"}));
  }
  {
    // LC_ALL outranks LC_MESSAGES and LANG, and its value "C" also switches off the LANGUAGE list.
    EnvGuard env(
        {{"LANGUAGE", "ja"}, {"LC_ALL", "C"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "es_ES"}});
    EXPECT_EQ(i18n::systemLanguages(), (std::vector<std::string>{"C"}))
        << "the plain locale speaks no list";
  }
  {
    EnvGuard env({{"LANGUAGE", nullptr},
                  {"LC_ALL", nullptr},
                  {"LC_MESSAGES", nullptr},
                  {"LANG", "pt_BR.UTF-8"}});
    EXPECT_STREQ(i18n::firstMatch(i18n::systemLanguages()).code, "pt_BR");
  }
}

TEST(TextLayout, OneLineWhenItFitsElseLinesElseSmaller) {
  const FakeMeasure m;
  // 20 px: 10 px a letter.
  auto f = i18n::fitText("Cat", m, 100, 30, 20, 12, true);
  EXPECT_TRUE(f.fits);
  EXPECT_EQ(f.lines, std::vector<std::string>{"Cat"});
  EXPECT_EQ(f.px, 20);
  // Too wide for one line, room for two: broken between words, at full size.
  f = i18n::fitText("Your cat is hungry", m, 100, 50, 20, 12, true);
  EXPECT_TRUE(f.fits);
  // The whole text has 18 characters and would be 180 px wide; its halves take 80 and 90 of the
  // 100.
  EXPECT_EQ(f.lines, (std::vector<std::string>{"Your cat", "is hungry"}));
  EXPECT_EQ(f.px, 20);
  // The same in a one-line box: smaller instead.
  f = i18n::fitText("Your cat is hungry", m, 100, 25, 20, 10, true);
  EXPECT_TRUE(f.fits);
  EXPECT_EQ(f.lines.size(), 1u);
  // At 11 px the 18 characters are 99 wide, while 12 px would make them 108.
  EXPECT_EQ(f.px, 11);
  // A long word breaks only where a soft hyphen allows, and shows its hyphen there.
  f = i18n::fitText("Schlaf\u00adzimmer", m, 70, 50, 20, 20, true);
  EXPECT_TRUE(f.fits);
  // "Schlaf-" is exactly 70 wide, so a line as wide as its box still fits. Largest and smallest
  // size are both 20 here, which rules out shrinking.
  EXPECT_EQ(f.lines, (std::vector<std::string>{"Schlaf-", "zimmer"}));
  EXPECT_EQ(i18n::oneLine("Schlaf\u00adzimmer"), "Schlafzimmer");
  // What cannot fit even at the smallest size says so, drawn at the smallest.
  f = i18n::fitText("Einstellungen", m, 40, 20, 20, 12, false);
  EXPECT_FALSE(f.fits);
  // Thirteen letters at 12 px are 78 wide, nearly twice the box.
  EXPECT_EQ(f.px, 12);
}

TEST(TextLayout, CjkBreaksBetweenCharactersButNotBeforeClosingMarks) {
  const FakeMeasure m;
  // 20 px a character: four to a line of 80.
  const auto f = i18n::fitText("ねこがおなか。すいた", m, 80, 100, 20, 20, true);
  ASSERT_TRUE(f.fits);
  for (const auto& line : f.lines)
    EXPECT_NE(line.rfind("。", 0), 0u) << "a line starts with a full stop";
  // Joining the lines shows that a break between characters neither loses one nor adds a hyphen.
  std::string joined;
  for (const auto& line : f.lines) joined += line;
  EXPECT_EQ(joined, "ねこがおなか。すいた");
  // Ten characters at four to a line need three lines or more.
  EXPECT_GE(f.lines.size(), 3u);
}

// Gives each test a translator over a folder with a good German catalog and a French file that is
// none; other languages have no file. The texts are handed no translator: they find the one of the
// current engine, so the engine has to live as long as the test.
class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-i18n-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "de.mo", std::ios::binary)
        << moFile({{"", kHeader},
                   {"Highscore: %s", "Rekord: %s"},
                   {"Sleep", "Schlafen"},
                   {std::string("meter\x04Sleep"), "Schlaf"},
                   {"sparkles", "Funken"}});
    std::ofstream(dir / "fr.mo", std::ios::binary) << "not a catalog";
    translator.setDirectory(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  eng::Engine engine;
  // Bound to the engine's own service, so the engine must be declared above it.
  i18n::Translator& translator = engine.service<i18n::Translator>();
};

TEST_F(LabelTest, ShowsTheTextInTheGamesLanguage) {
  eng::Text t;
  t.text = "Sleep";
  EXPECT_EQ(t.shown(), "Sleep");
  translator.setLanguage(*i18n::byCode("de"));
  EXPECT_EQ(t.shown(), "Schlafen");
  t.context = "meter";
  EXPECT_EQ(t.shown(), "Schlaf");
  t.translate = false;
  EXPECT_EQ(t.shown(), "Sleep") << "a name stays as it is";
  // Parts of the English kept in the translated format; parts the catalog has are translated.
  eng::Text score;
  // Switching translation off keeps the whole text from being looked up, but the format is still
  // translated: 402 is taken out of "Highscore: %s" and put into "Rekord: %s".
  score.translate = false;
  score.format = "Highscore: %s";
  score.text = "Highscore: 402";
  EXPECT_EQ(score.shown(), "Rekord: 402");
  score.text = "402 points";
  EXPECT_EQ(score.shown(), "402 points") << "a text the format does not fit is shown as it is";
  eng::Text line;
  // The catalog has no entry for this format, so its shape stays. Its parts are looked up one by
  // one: "sparkles" becomes "Funken", while 3 and 8 have no entry and remain.
  line.format = "%s  ·  %s / %s";
  line.text = "sparkles  ·  3 / 8";
  EXPECT_EQ(line.shown(), "Funken  ·  3 / 8");
  // The typeface follows the language, or the text's own.
  EXPECT_EQ(t.face(), i18n::Face::Latin);
  // There is no Japanese catalog in the folder: the typeface follows the chosen language, whether
  // or not its texts could be read.
  translator.setLanguage(*i18n::byCode("ja"));
  EXPECT_EQ(t.face(), i18n::Face::Japanese);
  t.language = "zh_CN";
  EXPECT_EQ(t.face(), i18n::Face::Chinese);
}

TEST_F(LabelTest, ACatalogThatCannotBeReadLeavesTheTextsInEnglish) {
  // Emptied first, so that errors logged earlier do not enter the count below.
  eng::log().clear();
  translator.setLanguage(*i18n::byCode("fr"));
  translator.setLanguage(*i18n::byCode("pt_BR"));  // no file at all
  EXPECT_EQ(translator.translate("Sleep"), "Sleep");
  int lines = 0;
  for (const auto& l : eng::log().lines())
    if (l.level == eng::LogLevel::Error && l.text.find("stay in English") != std::string::npos)
      ++lines;
  EXPECT_EQ(lines, 2) << "one line for each language that cannot be read";
  // The lines were counted before this second try, so the test does not settle whether it logs
  // again.
  translator.setLanguage(*i18n::byCode("fr"));
  EXPECT_EQ(translator.translate("Sleep"), "Sleep");
}

// Runs the preferences against a real store in a fresh folder and the catalogs in
// MIMICAT_I18N_DIR, so a test can check both what is stored and what takes effect.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-prefs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    settings = eng::Settings::open(dir, error);
    ASSERT_TRUE(settings) << error;
    engine.setSettings(settings.get());
    translator.setDirectory(MIMICAT_I18N_DIR);
  }
  void TearDown() override {
    // The engine was given a bare pointer, so it lets go of the store before the store is
    // destroyed; the folder is removed last.
    engine.setSettings(nullptr);
    settings.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<eng::Settings> settings;
  eng::Engine engine;
  i18n::Translator& translator = engine.service<i18n::Translator>();
  eng::Preferences& prefs = engine.service<eng::Preferences>();
};

TEST_F(PreferencesTest, TheLanguageAskedForThenTheStoredThenTheSystemsThenEnglish) {
  // LANGUAGE would come before the locale and is unset. LC_ALL outranks LC_MESSAGES and LANG, so
  // those two can stay as they are.
  EnvGuard env({{"LANGUAGE", nullptr}, {"LC_ALL", "ja_JP.UTF-8"}});
  prefs.apply(engine);
  EXPECT_STREQ(translator.language().code, "ja");
  EXPECT_EQ(prefs.languageFrom(), "system");
  // Choosing writes the language's number to the store, so the next apply finds it there;
  // askLanguage further down changes only what this run speaks.
  prefs.chooseLanguage(engine, *i18n::byCode("de"));
  EXPECT_EQ(settings->getInt(eng::Preferences::kLanguageKey), i18n::byCode("de")->id);
  prefs.apply(engine);
  EXPECT_STREQ(translator.language().code, "de");
  EXPECT_EQ(prefs.languageFrom(), "stored");
  prefs.askLanguage("fr-FR");
  prefs.apply(engine);
  EXPECT_STREQ(translator.language().code, "fr");
  EXPECT_EQ(prefs.languageFrom(), "asked");
  EXPECT_EQ(settings->getInt(eng::Preferences::kLanguageKey), i18n::byCode("de")->id)
      << "asked for is not stored";
  // A later release's language number is left stored, and the system's is spoken meanwhile.
  prefs.askLanguage("xx");
  // Now each source fails in turn: "xx" and 99 name no language of ours and the locale becomes
  // "C", which leaves English. The guard saved LC_ALL at the start, so the direct setenv is undone
  // too.
  settings->setInt(eng::Preferences::kLanguageKey, 99);
  ::setenv("LC_ALL", "C", 1);
  prefs.apply(engine);
  EXPECT_STREQ(translator.language().code, "en");
  EXPECT_EQ(prefs.languageFrom(), "default");
  EXPECT_EQ(settings->getInt(eng::Preferences::kLanguageKey), 99);
}

TEST_F(PreferencesTest, VolumesAreStoredAsPercentsAndReadBackWithinRange) {
  // No call below is handed this device, yet its group gains follow the volumes. It has to be open
  // before they are set and stay open until the end.
  const auto device = eng::AudioDevice::openNull();
  prefs.apply(engine);
  EXPECT_EQ(prefs.musicVolume(), 1.f) << "full volume until set";
  prefs.setMusicVolume(engine, 0.254f);
  prefs.setSoundVolume(engine, 7.f);
  // 0.254 is rounded to 25 percent, and 7 is held to full volume, 100. The device then plays at
  // the rounded 0.25 and not at the 0.254 asked for.
  EXPECT_EQ(settings->getInt(eng::Preferences::kMusicKey), 25);
  EXPECT_EQ(settings->getInt(eng::Preferences::kSoundKey), 100);
  EXPECT_FLOAT_EQ(device->groupGain(eng::Preferences::kMusicGroup), 0.25f);
  settings->setInt(eng::Preferences::kMusicKey, -40);
  prefs.apply(engine);
  EXPECT_EQ(prefs.musicVolume(), 0.f) << "a stored value out of range reads as the nearest end";
  EXPECT_EQ(device->groupGain(eng::Preferences::kMusicGroup), 0.f);
}

TEST(GroupGain, ThePlayersVolumeReachesPlayingVoicesOfTheGroupAndBelow) {
  auto device = eng::AudioDevice::openLoopback();
  if (device->kind() != eng::AudioDevice::Kind::Loopback) GTEST_SKIP() << "no loopback device";
  // The active mixer is shared by the whole process, so the test sets it back to null at its end.
  eng::AudioMixer::setActive(eng::AudioMixer::parse(
      R"({"groups": [{"name": "Effects"}, {"name": "Voice", "parent": "Effects"}, {"name": "Music"}]})",
      "test"));
  // One second of a mono sine of about 350 Hz at half amplitude.
  std::vector<float> tone(44100);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
  const auto clip = eng::AudioClip::Create("tone", static_cast<int>(tone.size()), 1, 44100);
  clip->SetData(tone.data(), static_cast<int>(tone.size()), 0);
  // The device takes a moment to hear a change, so each measure renders a while first.
  const auto heard = [&] {
    std::vector<std::int16_t> out;
    device->renderFrames(4410, out);
    device->renderFrames(4410, out);
    // The sum of absolute samples grows in step with the gain, so the ratio of two sums is the
    // ratio of their volumes.
    double sum = 0;
    for (auto s : out) sum += std::abs(static_cast<double>(s));
    return sum;
  };
  // The voice is released after measuring, so that the next measure does not hear it as well.
  const auto loudness = [&](const std::string& group) {
    const int v = device->createVoice();
    device->setGroup(v, group);
    device->play(v, clip, 1, 1, true);
    const double sum = heard();
    device->releaseVoice(v);
    return sum;
  };
  const double full = loudness("Voice");
  // The later checks divide by this sum, so silence here must end the test.
  ASSERT_GT(full, 0);
  device->setGroupGain("Effects", 0.5f);
  EXPECT_NEAR(loudness("Voice") / full, 0.5, 0.02) << "a group below follows its parent's volume";
  EXPECT_NEAR(loudness("Music") / full, 1.0, 0.02) << "other groups keep theirs";
  // A voice already playing follows at once.
  const int v = device->createVoice();
  device->setGroup(v, "Voice");
  device->play(v, clip, 1, 1, true);
  EXPECT_NEAR(heard() / full, 0.5, 0.02);
  // This change comes while the voice is playing: it must fall below a hundredth without being
  // started again.
  device->setGroupGain("Effects", 0.f);
  EXPECT_LT(heard(), full * 0.01);
  eng::AudioMixer::setActive(nullptr);
}

TEST(Scenes, EverySoundPlaysThroughAGroupWhoseVolumeThePlayerSets) {
  // The settings' two volumes are the mixer's Music and Effects: a source outside them would
  // not follow either.
  const std::set<std::string> ours = {eng::Preferences::kMusicGroup, eng::Preferences::kSoundGroup};
  std::vector<fs::path> files;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : fs::directory_iterator(fs::path(MIMICAT_ASSET_DIR) / folder))
      files.push_back(e.path());
  int sources = 0;
  // A std::function, because the walk calls itself by name. It descends into each object and list,
  // so a source is found however deep it is nested.
  std::function<void(const eng::Json&, const std::string&)> walk = [&](const eng::Json& j,
                                                                       const std::string& where) {
    if (j.is_object()) {
      if (j.value("type", "") == "AudioSource") {
        ++sources;
        // A source that names no group reads as the empty string, which is not in the set, so it
        // fails as well.
        EXPECT_TRUE(ours.count(j.value("outputAudioMixerGroup", "")))
            << where << ": " << eng::jsonExcerpt(j);
      }
      for (const auto& [k, v] : j.items()) walk(v, where);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, where);
    }
  };
  for (const auto& f : files) {
    eng::Json doc;
    std::string error;
    ASSERT_TRUE(eng::loadJsonFile(f, eng::FileKind::Scene, doc, error)) << error;
    walk(doc, f.filename().string());
  }
  // Guards against a walk that finds nothing: if the scenes came to name their type differently,
  // the check above would pass without looking at a single source.
  EXPECT_GT(sources, 20);
  // The voices' groups sit under Effects.
  const auto mixer = eng::AudioMixer::load(fs::path(MIMICAT_ASSET_DIR) / "audio" / "mixer.json");
  for (const char* g : {"DEFAULT", "ROBOT", "TEENAGER"})
    EXPECT_EQ(mixer->group(g)->parent, "Effects") << g;
}
