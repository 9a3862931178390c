// The jumper's best scores, kept between launches in small files in the data folder: the
// running variant's in the file earlier installs shared, the climb's in one of its own beside
// it. The class name in a record tells which variant wrote it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

namespace jumper {

/// What tells the two variants' score files apart.
struct ScoreVariant {
  const char* recordClass;  // the record's class name in the file
  const char* game;         // the variant as the log names it
  const char* filePost;     // its score file, after the data folder
};

inline constexpr ScoreVariant kHorizontalScores{"Hoplark.Horizontal.ScoreData", "horizontal", "/leveldata.dat"};
inline constexpr ScoreVariant kVerticalScores{"Hoplark.Verical.ScoreData", "vertical", "/leveldata-vertical.dat"};

/// The score file's bytes for a record of `v` holding `round`.
std::string scoreRecordBytes(const ScoreVariant& v, std::int32_t round);

/// The record written to the score file.
template <const ScoreVariant& V>
struct BasicScoreData {
  explicit BasicScoreData(std::int32_t round) : Round(round) {}
  std::string bytes() const { return scoreRecordBytes(V, Round); }

  std::int32_t Round = 0;
};

/// Loading and saving the best score for one variant.
class ScorePersistence : public eng::Component {
 public:
  /// The file both variants once shared, after the data folder; the running variant's still.
  static constexpr const char* FILE_PATH_POST = "/leveldata.dat";
  /// This variant's score file in the engine's data folder; empty without a data folder.
  std::filesystem::path filePath() const;

  /// The best score this instance knows.
  std::int32_t Score() const { return score_; }
  /// Takes the file's score when it holds this variant's record. A variant without a file of
  /// its own yet reads the shared one. A missing file changes nothing; a file that cannot be
  /// read is logged and also changes nothing.
  void Load();
  /// Writes `score` when it beats both Score() and the best on file for this variant; the
  /// higher of the two is Score() afterwards, so a lower score never replaces a best.
  void Save(int score);

 protected:
  explicit ScorePersistence(const ScoreVariant& v) : variant_(v) {}
  /// The first to wake is kept across scene loads; a later one takes over the handle while
  /// its scene lives, and the first stays on unreferenced.
  void claim(eng::Weak<ScorePersistence>& instance);

  template <class T>
  static void describeScores(eng::Describe<T>& d) {
    d.op("Load", static_cast<void (T::*)()>(&ScorePersistence::Load))
        .op("Save", static_cast<void (T::*)(int)>(&ScorePersistence::Save))
        .state("Score", [](const T& p) { return eng::Json(p.Score()); })
        .state("instance", [](const T& p) { return eng::Json(T::instance() == &p); });
  }

 private:
  struct Found;
  /// What this variant's best on file is; `quiet` keeps the log out of it.
  Found readBest(bool quiet) const;
  /// Before `path` is replaced: a record of the other variant in it, which that variant still
  /// reads from there, moves to that variant's own file. False, with `error`, when it cannot.
  bool keepOthersRecord(const std::filesystem::path& path, std::string& error) const;

  const ScoreVariant& variant_;
  std::int32_t score_ = 0;
};

/// One variant's score keeper, with its own instance handle.
template <const ScoreVariant& V>
class BasicDataPersistence final : public ScorePersistence {
 public:
  BasicDataPersistence() : ScorePersistence(V) {}
  /// The current instance of this variant, or null.
  static BasicDataPersistence* instance() { return static_cast<BasicDataPersistence*>(instance_.get()); }
  static void describe(eng::Describe<BasicDataPersistence>& d) { describeScores(d); }
  void Awake() override { claim(instance_); }

 private:
  static inline eng::Weak<ScorePersistence> instance_;
};

}  // namespace jumper

namespace Hoplark::Horizontal {
using ScoreData = jumper::BasicScoreData<jumper::kHorizontalScores>;
using DataPersistence = jumper::BasicDataPersistence<jumper::kHorizontalScores>;
}  // namespace Hoplark::Horizontal

namespace Hoplark::Verical {
using ScoreData = jumper::BasicScoreData<jumper::kVerticalScores>;
using DataPersistence = jumper::BasicDataPersistence<jumper::kVerticalScores>;
}  // namespace Hoplark::Verical
