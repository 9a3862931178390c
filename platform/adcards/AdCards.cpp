// Drawing our adverts and taking their presses. The cards promote the game's own mini-games.
#include "platform/adcards/AdCards.h"

#include <algorithm>
#include <cmath>

#include "platform/core/AssetPath.h"
#include "platform/core/Log.h"
#include "platform/i18n/TextLayout.h"
#include "platform/i18n/Translator.h"
#include "platform/input/Input.h"

namespace eng::adsdk {

namespace {

constexpr float kPi = 3.14159265f;
// A banner's density-independent pixel on the 540-pixel-wide picture the game is laid out for.
constexpr float kBannerDensity = 1.2f;
constexpr float kHopSeconds = 0.8f;

// The smaller ratio wins, so the 540 by 960 layout fits whole: a 1080 by 1200 screen gives min(2,
// 1.25) = 1.25.
float uiScale(Vec2 screen) { return std::min(screen.x / 540.f, screen.y / 960.f); }

Rect inset(Rect r, float by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

void quad(RenderDevice& d, Rect r, const Texture* tex, Color tint, Rect uv = {0, 0, 1, 1}) {
  const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
  d.drawQuad(corners, tex, tint, uvs);
}

// The adverts' texts; the order is the one of adTexts().
enum TextId {
  kHopTitle, kHopLine, kJumperTitle, kJumperLine, kBannerPlay, kBannerAd, kBannerHopTitle, kBannerHopLine,
  kBannerJumperTitle, kBannerJumperLine, kCardAd, kCardPerfect, kCardEarned, kCardSkip, kCardWatch, kCardFree,
};

// The two games the adverts show; the banner takes turns with them.
struct Promo {
  const char* id;             // what a press on the banner asks to play
  int title, line;            // on the card
  int bannerTitle, bannerLine;
};
constexpr Promo kBlockHop{"bounce", kHopTitle, kHopLine, kBannerHopTitle, kBannerHopLine};
constexpr Promo kJumper{"jumper", kJumperTitle, kJumperLine, kBannerJumperTitle, kBannerJumperLine};

/// The game the banner shows at real time `t`: each for five seconds in turn.
const Promo& promoAt(double t) { return std::fmod(t, 10.0) < 5.0 ? kBlockHop : kJumper; }

int pixels(float v) { return std::max(1, static_cast<int>(std::lround(v))); }

i18n::Face face() {
  const i18n::Translator* t = i18n::Translator::current();
  return t ? t->language().face : i18n::Face::Latin;
}

}  // namespace

const std::vector<AdText>& adTexts() {
  using i18n::N_;
  static const std::vector<AdText> texts = {
      {N_("Block Hop"), 44, true, {420, 56}},
      {N_("Hop block to block: tap the arcade!"), 20, false, {420, 48}},
      {N_("Dusk Dash"), 44, true, {420, 56}},
      {N_("Outrun the dark: the toy track!"), 20, false, {420, 48}},
      {N_("PLAY"), 12, true, {48, 20}, true},
      {N_("Ad"), 7, true, {40, 9}, true},
      {N_("Block Hop"), 15, true, {180, 20}, true},
      {N_("Hop block to block: tap the arcade!"), 9.5f, false, {186, 14}, true},
      {N_("Dusk Dash"), 15, true, {180, 20}, true},
      {N_("Outrun the dark: the toy track!"), 9.5f, false, {186, 14}, true},
      {N_("Ad"), 17, true, {96, 24}},
      {N_("Perfect!"), 34, true, {240, 50}},
      {N_("+100 coins earned!"), 26, true, {320, 34}},
      {N_("Skip"), 22, true, {124, 40}, false, "  \xE2\x80\xBA"},
      {N_("Watch to the end for 100 coins"), 20, false, {420, 48}},
      {N_("Free in the play room"), 24, true, {280, 80}},
  };
  return texts;
}

Rect bannerRect(const BannerView& b, Vec2 screen) {
  // Sized and placed by the game's picture, not the window: in a wide window the picture is a
  // narrow column, and a banner as wide as the window would lie over its controls.
  const Rect picture = fitShape({0, 0, screen.x, screen.y}, {9, 16});
  // A 540-pixel-wide picture gives 1.2, so a 320 by 50 banner takes 384 by 60 pixels; at 1080 wide
  // it takes twice that each way.
  const float density = kBannerDensity * picture.w / 540.f;
  const float w = static_cast<float>(b.size().width) * density, h = static_cast<float>(b.size().height) * density;
  const float y = b.position() == AdPosition::Top ? picture.y + 2 * density : picture.y + picture.h - h - 2 * density;
  return {picture.x + (picture.w - w) * 0.5f, y, w, h};
}

Rect cardRect(Vec2 screen) {
  const float s = uiScale(screen);
  const float w = 480 * s, h = 760 * s;
  return {(screen.x - w) * 0.5f, (screen.y - h) * 0.5f + 16 * s, w, h};
}

// Both input() and drawCard() take the control from here, so what is pressed is what is drawn. The
// rewarded card's is wide enough for a word; the other's is a square that sticks out 14 units past
// the card's right edge.
Rect closeRect(AdKind kind, Vec2 screen) {
  const float s = uiScale(screen);
  const Rect c = cardRect(screen);
  if (kind == AdKind::Rewarded) return {c.x + c.w - 150 * s, c.y - 26 * s, 136 * s, 52 * s};
  return {c.x + c.w - 50 * s, c.y - 26 * s, 64 * s, 64 * s};
}

// A full-screen advert is served first and takes the whole frame's input; the banner gets a turn
// only when none is showing. `capturing_` carries a press from frame to frame, so its later part
// doesn't fall through to the game.
void AdCardSystem::input(Engine& e) {
  AdsService* svc = AdsService::of(e);
  if (!svc) return;
  Input& in = eng::input(e);
  const Vec2 p = in.pointer();
  if (const Showing* s = svc->showing()) {
    const Rect close = closeRect(s->kind, e.screenSize());
    svc->setCloseButton(close);
    // A tap counts only when it both begins and ends on the control, so a finger can slide off to
    // change its mind. The service refuses the close while the advert isn't closable yet.
    if (in.pointerPressedThisFrame()) pressOnClose_ = close.contains(p);
    if (in.pointerReleasedThisFrame()) {
      if (pressOnClose_ && close.contains(p)) svc->closeShowing();
      pressOnClose_ = false;
    }
    // Back closes the advert once its close control shows; before that it does nothing, and
    // never reaches the game below.
    if (in.keyDown("Escape")) svc->closeShowing();
    // If Escape closes the card under a finger still down, the branch below keeps taking that
    // press until it is lifted.
    capturing_ = in.pointerHeld();
    in.consumeEdges();
    return;
  }
  // A press begun on a card that has gone must not count towards closing the next one.
  pressOnClose_ = false;
  BannerView* banner = svc->visibleBanner();
  const bool onBanner = banner && bannerRect(*banner, e.screenSize()).contains(p);
  // Only a press that begins on the banner is taken; one that slides onto it from elsewhere stays
  // the game's.
  if (in.pointerPressedThisFrame() && onBanner) capturing_ = true;
  if (!capturing_) return;
  if (in.pointerReleasedThisFrame() || !in.pointerHeld()) {
    capturing_ = false;
    // A tap on the banner is a tap on its "PLAY": it opens the game it shows.
    if (in.pointerReleasedThisFrame() && onBanner) svc->clickBanner(*banner, promoAt(e.clock().realtime).id);
  }
  // Reached on the releasing frame too, so the game doesn't get the end of a press it never saw
  // begin.
  in.consumeEdges();
}

const Texture* AdCardSystem::sprite(Engine& e, RenderDevice& d, const std::string& name, Rect r) {
  // Each name is resolved once. A failure is kept as an empty path, so it is logged once and not
  // on every frame.
  auto [it, fresh] = paths_.try_emplace(name);
  if (fresh) {
    std::string why;
    it->second = assetPath(e.assetDir() / "sprites", name, why).string();
    if (it->second.empty()) log().error("advert sprite '" + name + "' " + why);
  }
  if (it->second.empty()) return nullptr;
  return d.svg(it->second, std::max(1, static_cast<int>(std::lround(r.w))), std::max(1, static_cast<int>(std::lround(r.h))));
}

void AdCardSystem::drawSprite(Engine& e, RenderDevice& d, const std::string& name, Rect r, Color tint) {
  if (const Texture* t = sprite(e, d, name, r)) quad(d, r, t, tint);
}

// One layout is kept for each text. The banner and the card use separate entries even for the same
// words, so their different scales don't push each other's layout out.
const i18n::TextFit& AdCardSystem::fitted(RenderDevice& d, int which, float k) {
  const AdText& t = adTexts()[static_cast<std::size_t>(which)];
  const i18n::Translator* tr = i18n::Translator::current();
  const void* lang = tr ? &tr->language() : nullptr;
  const unsigned revision = tr ? tr->revision() : 0;
  if (fits_.size() < adTexts().size()) fits_.resize(adTexts().size());
  // Measuring takes the font library's time, and the banner draws its texts every frame.
  Fitted& c = fits_[static_cast<std::size_t>(which)];
  // A fresh entry has k = -1, which no drawn scale equals, so the first use lays the text out.
  if (c.k != k || c.language != lang || c.revision != revision) {
    // The suffix is joined on after translation, so the catalog text goes without it. The two
    // sizes are the full one and 60 percent of it: 12 units at k = 2 gives 24 and 14 pixels.
    c = {k, lang, revision,
         i18n::fitText(i18n::tr(t.msgid) + t.after, DeviceTextMeasure(d, t.bold, face()), t.box.x * k, t.box.y * k,
                       pixels(t.px * k), pixels(t.px * k * 0.6f), true)};
  }
  return c.fit;
}

float AdCardSystem::drawText(RenderDevice& d, int which, Vec2 centre, float k, Color c) {
  const AdText& t = adTexts()[static_cast<std::size_t>(which)];
  const float w = t.box.x * k, h = t.box.y * k;
  return drawTextLines(d, fitted(d, which, k), t.bold, face(), {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h}, 1, c);
}

void AdCardSystem::drawNumber(RenderDevice& d, int n, Vec2 centre, float px, Color c) {
  if (const Texture* t = d.text(std::to_string(n), pixels(px), true, face())) {
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    quad(d, {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h}, t, c);
  }
}

void AdCardSystem::drawOverlay(Engine& e, RenderDevice& d) {
  AdsService* svc = AdsService::of(e);
  if (!svc) return;
  if (const BannerView* b = svc->visibleBanner()) drawBanner(e, d, *b);
  if (const Showing* s = svc->showing()) drawCard(e, d, *s);
}

void AdCardSystem::drawTag(Engine& e, RenderDevice& d, int which, Vec2 corner, float w, float h, float k,
                           bool fromRight) {
  // The tag grows with its word, which is longer in some languages.
  w = std::max(w, fitted(d, which, k).width + h * 0.8f);
  // With a height of 10 and a word 12 wide, the 18 asked for becomes 12 + 8 = 20. The extra goes
  // to the left when the corner is the right one, so the tag stays within its edge.
  const Rect tag{fromRight ? corner.x - w : corner.x, corner.y, w, h};
  drawSprite(e, d, "ad_tag.svg", tag);
  drawText(d, which, {tag.x + tag.w * 0.5f, tag.y + tag.h * 0.5f}, k, {0.36f, 0.2f, 0.1f, 1});
}

void AdCardSystem::drawBanner(Engine& e, RenderDevice& d, const BannerView& b) {
  const Rect r = bannerRect(b, e.screenSize());
  const float k = r.h / 50.f;  // banner units
  const double t = e.clock().realtime;
  const Promo& promo = promoAt(t);
  const bool hop = &promo == &kBlockHop;
  drawSprite(e, d, "ad_banner.svg", r);
  // The little stage: the ball hopping on its block, or the cat running.
  const Rect stage{r.x + 6 * k, r.y + 6 * k, 50 * k, 36 * k};
  // The block and the platform are drawn larger than what shows: the block ends 49 units down a
  // stage 36 tall. The clip cuts them off and must be cleared before the texts.
  d.setClip(inset(stage, 1.5f * k));
  if (hop) {
    // The remainder is taken in double before narrowing, so the motion stays smooth as the clock
    // grows large.
    const float phase = static_cast<float>(std::fmod(t, kHopSeconds) / kHopSeconds);
    drawSprite(e, d, "bounce_block.svg", {stage.x + 13 * k, stage.y + 25 * k, 24 * k, 24 * k});
    const float lift = std::sin(phase * kPi) * 16 * k;
    drawSprite(e, d, "bounce_ball.svg", {stage.x + 18 * k, stage.y + 13 * k - lift, 14 * k, 14 * k});
  } else {
    const bool stride = std::fmod(t, 0.3) < 0.15;
    drawSprite(e, d, "jumper_platform.svg", {stage.x + 4 * k, stage.y + 26 * k, 42 * k, 42 * k});
    drawSprite(e, d, stride ? "jumper_cat_run1.svg" : "jumper_cat_run2.svg",
               {stage.x + 12 * k, stage.y + 2 * k, 28 * k, 28 * k});
  }
  d.clearClip();
  drawText(d, promo.bannerTitle, {r.x + 157 * k, r.y + 17 * k}, k, {0.36f, 0.2f, 0.1f, 1});
  drawText(d, promo.bannerLine, {r.x + 157 * k, r.y + 34 * k}, k, {0.5f, 0.32f, 0.2f, 1});
  // The call to play, breathing gently.
  const float breathe = 1 + 0.05f * static_cast<float>(std::sin(t * 4.0));
  const Rect pill{r.x + 258 * k - 26 * k * (breathe - 1), r.y + 12 * k, 54 * k * breathe, 24 * k};
  drawSprite(e, d, "price_tag.svg", pill);
  drawText(d, kBannerPlay, {pill.x + pill.w * 0.5f, pill.y + pill.h * 0.45f}, k, {1, 1, 1, 1});
  drawTag(e, d, kBannerAd, {r.x + r.w - 4 * k, r.y + 3 * k}, 18 * k, 10 * k, k);
}

void AdCardSystem::drawCard(Engine& e, RenderDevice& d, const Showing& s) {
  const Vec2 screen = e.screenSize();
  const float k = uiScale(screen);
  const Rect c = cardRect(screen);
  const bool rewarded = s.kind == AdKind::Rewarded;
  const float t = static_cast<float>(s.elapsed);
  const Color ink{0.36f, 0.2f, 0.1f, 1};
  // The game below is dimmed; the card opens with a short pop.
  const float open = std::min(1.f, t / 0.25f);
  d.fillRect({0, 0, screen.x, screen.y}, {0.08f, 0.05f, 0.1f, 0.86f * open});
  drawSprite(e, d, "ad_card.svg", c);
  const Rect stage{c.x + 24 * k, c.y + 24 * k, 432 * k, 432 * k};
  d.setClip(stage);
  if (rewarded) {
    // Block Hop: the ball hops from block to block and the view follows it.
    const Rect back{stage.x, stage.y - 240 * k, stage.w, stage.w * 960.f / 540.f};
    if (const Texture* bt = sprite(e, d, "bounce_backdrop_portrait.svg", back)) quad(d, back, bt, {1, 1, 1, 1});
    const float step = 150 * k;
    // After 2 seconds n = 2 and phase = 0.5: the ball has gone 2.5 steps, 375 units, and the view
    // 265. Block 2 is then at 35 and block 3 at 185, either side of the ball, which keeps its
    // place across the stage.
    const int n = static_cast<int>(t / kHopSeconds);
    const float phase = std::fmod(t, kHopSeconds) / kHopSeconds;
    const float ballX = (static_cast<float>(n) + phase) * step;
    const float view = ballX - 110 * k;
    const float top = stage.y + stage.h - 130 * k;
    const Color tints[3] = {{1, 0.75f, 0.75f, 1}, {0.75f, 0.9f, 1, 1}, {0.85f, 1, 0.75f, 1}};
    // One block behind and three ahead fill the stage at any phase: block n + 3 slides from 560 to
    // 410 during a hop, coming in at the 432 edge.
    for (int b = n - 1; b <= n + 3; ++b) {
      const float x = stage.x + static_cast<float>(b) * step - view;
      drawSprite(e, d, "bounce_pillar.svg", {x - 8 * k, top + 80 * k, 106 * k, 120 * k});
      // The tint goes with the block's number, so a block keeps its colour as it scrolls. At n = 0
      // the first b is -1, whose remainder is -1; adding 3 makes it index 2.
      drawSprite(e, d, "bounce_block.svg", {x, top, 90 * k, 90 * k}, tints[((b % 3) + 3) % 3]);
    }
    const float lift = std::sin(phase * kPi) * 150 * k;
    drawSprite(e, d, "bounce_ball.svg", {stage.x + 110 * k + 17 * k, top - 54 * k - lift, 56 * k, 56 * k});
    // Shown just after a landing, so not during the first hop. It fades over the first 0.28
    // seconds of a hop: at phase 0.175 it is half gone.
    if (phase < 0.35f && n > 0) {
      const float fade = 1 - phase / 0.35f;
      drawSprite(e, d, "bounce_star.svg", {stage.x + 250 * k, stage.y + 70 * k - phase * 40 * k, 70 * k, 70 * k},
                 {1, 1, 1, fade});
      drawText(d, kCardPerfect, {stage.x + 285 * k, stage.y + 160 * k - phase * 40 * k}, k, {1, 0.95f, 0.6f, fade});
    }
  } else {
    // The cat jumper: the cat runs along the platforms with the darkness at its heels.
    const Rect back{stage.x, stage.y - 900 * k + std::fmod(t * 40 * k, 400 * k), stage.w, stage.w * 1920.f / 540.f};
    if (const Texture* bt = sprite(e, d, "jumper_backdrop_v.svg", back)) quad(d, back, bt, {1, 1, 1, 1});
    const float tile = 72 * k;
    // Wrapping at one tile makes the strip look endless, since all its tiles are alike. The loop's
    // nine tiles reach from -72 to 576, and so still cover the stage's 432 when shifted a whole
    // tile left.
    const float run = std::fmod(t * 220 * k, tile);
    const float ground = stage.y + stage.h - 120 * k;
    for (int i = -1; i < 8; ++i)
      drawSprite(e, d, "jumper_platform.svg", {stage.x + static_cast<float>(i) * tile - run, ground, tile, tile});
    const bool stride = std::fmod(t, 0.24f) < 0.12f;
    const float bob = std::abs(std::sin(t * 6)) * 24 * k;
    drawSprite(e, d, stride ? "jumper_cat_run1.svg" : "jumper_cat_run2.svg",
               {stage.x + 210 * k, ground - 118 * k - bob, 128 * k, 128 * k});
    const float creep = 20 * k * std::sin(t * 2);
    drawSprite(e, d, "jumper_darkness.svg", {stage.x - 130 * k + creep, stage.y, 216 * k, stage.h});
    drawSprite(e, d, "jumper_darkness_eyes.svg", {stage.x + 10 * k + creep, stage.y + 160 * k, 64 * k, 32 * k});
  }
  d.clearClip();
  const Promo& promo = rewarded ? kBlockHop : kJumper;
  drawText(d, promo.title, {c.x + c.w * 0.5f, c.y + 520 * k}, k, ink);
  drawText(d, promo.line, {c.x + c.w * 0.5f, c.y + 568 * k}, k, {0.5f, 0.32f, 0.2f, 1});
  drawTag(e, d, kCardAd, {c.x + 38 * k, c.y + 38 * k}, 52 * k, 28 * k, k, false);

  const Rect close = closeRect(s.kind, screen);
  // Rounds up, so 2.3 seconds left reads 3. The small amount taken off keeps a rounding error from
  // turning an exact 3 into 4.
  const int left = static_cast<int>(std::ceil(std::max(0.0, s.length - s.elapsed) - 1e-6));
  if (rewarded) {
    const Rect bar{c.x + 60 * k, c.y + 624 * k, 360 * k, 28 * k};
    drawSprite(e, d, "ad_progress.svg", bar);
    // An advert of no length counts as done, which also avoids dividing by zero.
    const float done = s.length > 0 ? std::min(1.f, static_cast<float>(s.elapsed / s.length)) : 1.f;
    if (done > 0) {
      const Rect fill{bar.x + 4 * k, bar.y + 4 * k, (bar.w - 8 * k) * done, bar.h - 8 * k};
      // The bar is asked for at its full size and cropped by `done`, so it is uncovered and not
      // squeezed, and the size asked for stays the same as it fills: half done draws 176 of 352
      // units with the left half of the picture.
      if (const Texture* ft = sprite(e, d, "meter_bar.svg", {0, 0, bar.w - 8 * k, bar.h - 8 * k}))
        quad(d, fill, ft, {1, 0.78f, 0.25f, 1}, {0, 0, done, 1});
    }
    // The service sets this together with `closable`, so the skip control appears just when a tap
    // on it begins to work.
    if (s.rewardEarned) {
      // The text sits 24 to the right to make room for the coin, whose place follows the width
      // drawn: it starts 50 left of the text and is 40 wide, leaving a gap of 10.
      const float w = drawText(d, kCardEarned, {c.x + c.w * 0.5f + 24 * k, c.y + 692 * k}, k, {0.3f, 0.6f, 0.2f, 1});
      drawSprite(e, d, "coin.svg", {c.x + c.w * 0.5f + 24 * k - w * 0.5f - 50 * k, c.y + 672 * k, 40 * k, 40 * k});
      drawSprite(e, d, "price_tag.svg", close);
      drawText(d, kCardSkip, {close.x + close.w * 0.5f, close.y + close.h * 0.45f}, k, {1, 1, 1, 1});
    } else {
      drawText(d, kCardWatch, {c.x + c.w * 0.5f, c.y + 692 * k}, k, ink);
      const Rect dial{close.x + close.w - 60 * k, close.y - 4 * k, 60 * k, 60 * k};
      drawSprite(e, d, "ad_timer.svg", dial);
      drawNumber(d, left, {dial.x + dial.w * 0.5f, dial.y + dial.h * 0.5f}, 24 * k, ink);
    }
  } else {
    const Rect plate{c.x + 80 * k, c.y + 622 * k, 320 * k, 96 * k};
    drawSprite(e, d, "bounce_plate.svg", plate);
    drawText(d, kCardFree, {plate.x + plate.w * 0.5f, plate.y + plate.h * 0.5f}, k, ink);
    if (s.closable) {
      drawSprite(e, d, "ad_close.svg", close);
    } else {
      drawSprite(e, d, "ad_timer.svg", close);
      drawNumber(d, left, {close.x + close.w * 0.5f, close.y + close.h * 0.5f}, 24 * k, ink);
    }
  }
}

}  // namespace eng::adsdk
