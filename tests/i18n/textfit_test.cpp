// Every text a player can read, in every language, laid out in the box its control gives it
// with the game's own fonts: none may overflow its box or be cut, even after wrapping and
// shrinking as the control allows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/StartFailure.h"
#include "house/Wardrobe.h"
#include "platform/adcards/AdCards.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/i18n/Language.h"
#include "platform/i18n/TextLayout.h"
#include "platform/i18n/Translator.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/Ui.h"

namespace fs = std::filesystem;
using eng::Json;
namespace i18n = eng::i18n;

namespace {

/// A text and the box a control gives it, in reference pixels.
struct Place {
  std::string where;
  std::string msgid, context;
  std::string format;  // set: msgid is the English with parts in it, read through the format
  int fontSize = 24, minFontSize = 0;
  bool bold = false, wrap = true;
  float w = 0, h = 0;
};

/// The list `key` of a scene object, or an empty one.
const Json& list(const Json& o, const char* key) {
  static const Json none = Json::array();
  const auto it = o.find(key);
  return it != o.end() && it->is_array() ? *it : none;
}

bool hasLetters(const std::string& s) {
  for (unsigned char c : s)
    if (std::isalpha(c) || c >= 0x80) return true;
  return false;
}

/// Every catalog text of the scenes' labels, with its box.
void scenePlaces(const fs::path& file, const Json& o, const std::string& prefix,
                 std::vector<Place>& out) {
  const std::string path = prefix + o.value("name", "");
  Json box = nullptr;
  for (const Json& c : list(o, "components"))
    if (c.value("type", "") == "RectTransform") box = c.value("size", Json());
  for (const Json& c : list(o, "components")) {
    if (c.value("type", "") != "Text") continue;
    Place p;
    p.where = file.filename().string() + ": " + path;
    p.msgid = c.value("text", "");
    p.context = c.value("context", "");
    p.format = c.value("format", "");
    p.fontSize = c.value("fontSize", 24);
    p.minFontSize = c.value("minFontSize", 0);
    p.bold = c.value("bold", false);
    p.wrap = c.value("wrap", true);
    if (box.is_array()) p.w = box[0].get<float>(), p.h = box[1].get<float>();
    const bool catalog =
        p.format.empty() ? c.value("translate", true) && hasLetters(p.msgid) : true;
    if (catalog) out.push_back(p);
    // On a touch screen the label shows its touch words in the same box.
    for (const Json& t : list(o, "components"))
      if (t.value("type", "") == "TouchText" && hasLetters(t.value("touchText", ""))) {
        Place q = p;
        q.msgid = t.value("touchText", "");
        q.format.clear();
        out.push_back(q);
      }
  }
  for (const Json& child : list(o, "children")) scenePlaces(file, child, path + "/", out);
}

std::vector<Place> allPlaces() {
  std::vector<Place> out;
  for (const auto& entry : fs::directory_iterator(fs::path(MIMICAT_ASSET_DIR) / "scenes")) {
    Json doc;
    std::string error;
    if (!eng::loadJsonFile(entry.path(), eng::FileKind::Scene, doc, error)) ADD_FAILURE() << error;
    for (const Json& o : list(doc, "objects")) scenePlaces(entry.path(), o, "", out);
    if (const auto t = doc.find("templates"); t != doc.end() && t->is_object())
      for (const auto& [name, tmpl] : t->items())
        scenePlaces(entry.path(), tmpl, "template " + name + ": ", out);
  }
  // What the code writes into a scene's label, in that label's box (through `format` when the
  // code sets one).
  const auto into = [&](const std::string& where, const std::string& msgid, const char* format = nullptr) {
    for (const Place& p : out)
      if (p.where == where) {
        Place q = p;
        q.msgid = msgid;
        if (format) q.format = format;
        out.push_back(q);
        return;
      }
    ADD_FAILURE() << "no label " << where;
  };
  into("Main1.json: TalkRoomUI/SavedNote/Label", "Could not save");
  into("DuskDashMenu.json: HUD/Best/Label", "Highscore: 99999");
  into("DuskClimbMenu.json: HUD/Best/Label", "Highscore: 99999");
  // The wardrobe's items on its cards, and the lines of a level reached or a present opened.
  for (const house::Item& i : house::catalogue())
    into("Main1.json: BedroomUI/WardrobePanel/Cards/Card0/Name", i.name);
  into("Main1.json: BedroomUI/WardrobePanel/Cards/Card0/Lock/Label", "Level 50");
  into("Main1.json: HUD/Level/Label", "Level 50");
  into("Main1.json: Notice/Card/Title", "Level 50!");
  into("Main1.json: Notice/Card/Title", "+50 coins", "+%s coins");
  for (const char* line : {"New things in the wardrobe!", "A whole week in a row!", "Come back tomorrow for more"})
    into("Main1.json: Notice/Card/Line", line);
  into("Main1.json: Notice/Card/Line", "Day 6 in a row!", "Day %s in a row!");
  // The adverts, in their own units: the banner's at its size on the 540-wide picture.
  for (const auto& t : eng::adsdk::adTexts()) {
    Place p;
    p.where = std::string(t.banner ? "banner" : "advert card") + ": " + t.msgid;
    p.msgid = std::string(t.msgid) + t.after;
    if (*t.after) p.format = std::string("%s") + t.after;
    p.fontSize = static_cast<int>(t.px * (t.banner ? 1.2f : 1.f) + 0.5f);
    p.bold = t.bold;
    p.w = t.box.x * (t.banner ? 1.2f : 1.f);
    p.h = t.box.y * (t.banner ? 1.2f : 1.f);
    out.push_back(p);
  }
  return out;
}

}  // namespace

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    device_ = eng::RenderDevice::createHeadless(64, 64, error);
    ASSERT_TRUE(device_) << error;
    if (!fs::exists(eng::fontPath(false))) GTEST_SKIP() << "no font at " << eng::fontPath(false);
    eng::setCjkFontDir((fs::path(MIMICAT_I18N_DIR) / "fonts").string());
    translator_.setDirectory(MIMICAT_I18N_DIR);
    // Every typeface is there, or nothing below would measure anything.
    for (const auto face : {i18n::Face::Latin, i18n::Face::Japanese, i18n::Face::Chinese})
      ASSERT_GT(device_->textWidth("\xE7\x8C\xAB cat", 20, true, face), 20.f)
          << eng::fontPath(face, true);
  }
  std::unique_ptr<eng::RenderDevice> device_;
  eng::Engine engine_;  // current while the test runs: the labels read its translator
  i18n::Translator& translator_ = engine_.service<i18n::Translator>();
};

TEST_F(TextFitTest, EveryTextFitsItsBoxInEveryLanguage) {
  const std::vector<Place> places = allPlaces();
  ASSERT_GT(places.size(), 50u);
  // At the reference size and on a phone's picture (three device pixels to one): the sizes round
  // differently, and a text must fit both.
  for (const float scale : {1.f, 1170.f / 540.f})
    for (const i18n::Language& lang : i18n::languages()) {
      translator_.setLanguage(lang);
      for (const Place& p : places) {
        eng::Text t;
        t.text = p.msgid;
        t.context = p.context;
        t.format = p.format;
        t.fontSize = p.fontSize;
        t.minFontSize = p.minFontSize;
        t.bold = p.bold;
        t.wrap = p.wrap;
        const std::string& shown = t.shown();
        const i18n::TextFit& fit = t.fit(eng::DeviceTextMeasure(*device_, p.bold, t.face()),
                                         p.w * scale, p.h * scale, scale);
        EXPECT_TRUE(fit.fits) << lang.code << " at " << scale << "x, " << p.where << ": \"" << shown
                              << "\" needs " << fit.width << "x" << fit.height << " at " << fit.px
                              << " px in " << p.w * scale << "x" << p.h * scale;
        // Nothing is cut: every character of the text is on one of the lines.
        std::string joined;
        for (const auto& l : fit.lines) joined += l;
        std::string plain = i18n::oneLine(shown);
        std::erase(plain, ' ');
        std::erase(joined, ' ');
        std::erase(joined, '-');
        std::erase(plain, '-');
        EXPECT_EQ(joined, plain) << lang.code << ", " << p.where;
      }
    }
}

TEST_F(TextFitTest, EveryCatalogTextHasAPlaceOnScreen) {
  // The German catalog translates every text (the catalogs' own check says so); each must be
  // somewhere the test above looks.
  std::string error;
  const auto de = i18n::Catalog::load(fs::path(MIMICAT_I18N_DIR) / "de.mo", error);
  ASSERT_TRUE(de) << error;
  std::set<std::string> placed;
  for (const Place& p : allPlaces()) {
    const std::string key = p.context.empty() ? p.msgid : p.context + '\x04' + p.msgid;
    placed.insert(p.format.empty() ? key : p.format);
    if (!p.format.empty()) {
      // The parts the format leaves in it, each translated on its own.
      std::string pattern = "^";
      for (std::size_t at = 0;;) {
        const std::size_t hole = p.format.find("%s", at);
        for (char c :
             p.format.substr(at, hole == std::string::npos ? std::string::npos : hole - at))
          pattern += std::string(std::strchr(".^$|()[]{}*+?\\/", c) && c ? "\\" : "") + c;
        if (hole == std::string::npos) break;
        pattern += "(.*?)";
        at = hole + 2;
      }
      std::smatch m;
      if (std::regex_match(p.msgid, m, std::regex(pattern + "$")))
        for (std::size_t i = 1; i < m.size(); ++i) placed.insert(m[i].str());
    }
  }
  // The system's message box sizes itself to its text.
  placed.insert(app::kStartFailures.begin(), app::kStartFailures.end());
  for (const auto& [key, text] : de->messages())
    EXPECT_TRUE(placed.count(key)) << "no control shows \"" << key << "\"";
}
