// Loading and saving the jumper's best score.
#include "jumper/DataPersistence.h"

#include "jumper/Nrbf.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"

namespace jumper {

namespace {
constexpr const char* kRoundMember = "<Round>k__BackingField";
// Files of earlier installs may name another library; only the class name is read.
constexpr const char* kLibrary = "mimicat";

std::filesystem::path inDataFolder(const char* post) {
  const std::filesystem::path& dir = eng::engine().dataDir();
  if (dir.empty()) return {};
  return std::filesystem::path(dir.string() + post).lexically_normal();
}

bool absent(const std::filesystem::path& path) {
  std::error_code ec;
  // Only a file that is plainly absent is silent; one that cannot even be looked at is read,
  // so the read says why.
  return std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found;
}
}  // namespace

std::string scoreRecordBytes(const ScoreVariant& v, std::int32_t round) {
  return nrbf::write({v.recordClass, nrbf::libraryDisplayName(kLibrary), {{kRoundMember, round}}});
}

std::filesystem::path ScorePersistence::filePath() const { return inDataFolder(variant_.filePost); }

/// This variant's best on file, when a file holds one that can be read.
struct ScorePersistence::Found {
  bool has = false;
  std::int32_t round = 0;
};

void ScorePersistence::claim(eng::Weak<ScorePersistence>& instance) {
  if (!instance) {
    instance = this;
    eng::engine().DontDestroyOnLoad(&gameObject());
  } else if (instance.get() != this) {
    instance = this;
  }
}

ScorePersistence::Found ScorePersistence::readBest(bool quiet) const {
  std::filesystem::path path = filePath();
  if (path.empty()) return {};
  // Until a variant has saved a best of its own, its best is where earlier installs kept it.
  if (absent(path)) path = inDataFolder(FILE_PATH_POST);
  if (absent(path)) return {};
  auto info = [quiet](const std::string& line) {
    if (!quiet) eng::log().info(line);
  };
  auto cannotRead = [&](const std::string& why) {
    if (!quiet) eng::log().error("The best score cannot be read: " + path.string() + ": " + why);
    return Found{};
  };
  info("Loading Data");
  std::string bytes, error;
  if (!eng::readFile(path, eng::FileKind::Score, bytes, error)) {
    if (!quiet) eng::log().error("The best score cannot be read: " + error);
    return {};
  }
  if (bytes.empty()) return cannotRead("the file is empty");
  const auto record = nrbf::read(bytes, error);
  if (!record) return cannotRead(error);
  if (record->className != variant_.recordClass) {
    info(std::string("Attempted to load data for ") + variant_.game + " game. File load cancelled.");
    return {};
  }
  const std::int32_t* round = record->member(kRoundMember);
  if (!round) return cannotRead(std::string("the record has no member ") + kRoundMember);
  return {true, *round};
}

bool ScorePersistence::keepOthersRecord(const std::filesystem::path& path, std::string& error) const {
  std::string bytes;
  if (absent(path) || !eng::readFile(path, eng::FileKind::Score, bytes, error)) return true;
  const auto record = nrbf::read(bytes, error);
  if (!record) return true;
  for (const ScoreVariant* other : {&kHorizontalScores, &kVerticalScores}) {
    if (other == &variant_ || record->className != other->recordClass) continue;
    // The other variant still reads its best from here: it gets a file of its own first.
    const std::filesystem::path own = inDataFolder(other->filePost);
    if (own == path || !absent(own)) return true;
    return eng::writeFileAtomically(own, bytes, error);
  }
  return true;
}

void ScorePersistence::Load() {
  if (const Found best = readBest(false); best.has) score_ = best.round;
}

void ScorePersistence::Save(int score) {
  if (score_ >= score) return;
  // This instance may never have loaded (the game scene's own keeper): the file has the say.
  if (const Found best = readBest(true); best.has && best.round >= score) {
    score_ = best.round;
    return;
  }
  eng::log().info("Saving Data");
  const std::filesystem::path path = filePath();
  if (path.empty()) {
    eng::log().error("The best score " + std::to_string(score) + " is not kept: the game has no data folder");
    return;
  }
  std::string error;
  if (!keepOthersRecord(path, error)) {
    eng::log().error("The best score " + std::to_string(score) + " is not kept: " + error);
    return;
  }
  if (!eng::writeFileAtomically(path, scoreRecordBytes(variant_, score), error)) {
    eng::log().error("The best score cannot be saved: " + error);
    return;
  }
  // The file holds this score now; a lower one saved before the next load must not replace it.
  score_ = score;
}

}  // namespace jumper
