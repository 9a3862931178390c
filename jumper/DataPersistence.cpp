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

void cannotRead(const std::filesystem::path& path, const std::string& why) {
  eng::log().error("The best score cannot be read: " + path.string() + ": " + why);
}
}  // namespace

std::string scoreRecordBytes(const ScoreVariant& v, std::int32_t round) {
  return nrbf::write({v.recordClass, nrbf::libraryDisplayName(kLibrary), {{kRoundMember, round}}});
}

std::filesystem::path ScorePersistence::filePath() {
  const std::filesystem::path& dir = eng::engine().dataDir();
  if (dir.empty()) return {};
  return std::filesystem::path(dir.string() + FILE_PATH_POST).lexically_normal();
}

void ScorePersistence::claim(eng::Weak<ScorePersistence>& instance) {
  if (!instance) {
    instance = this;
    eng::engine().DontDestroyOnLoad(&gameObject());
  } else if (instance.get() != this) {
    instance = this;
  }
}

void ScorePersistence::Load() {
  const std::filesystem::path path = filePath();
  if (path.empty()) return;
  std::error_code ec;
  // Only a file that is plainly absent is silent; one that cannot even be looked at is read,
  // so the read says why.
  if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) return;
  eng::log().info("Loading Data");
  std::string bytes, error;
  if (!eng::readFile(path, eng::FileKind::Score, bytes, error)) {
    eng::log().error("The best score cannot be read: " + error);
    return;
  }
  if (bytes.empty()) return cannotRead(path, "the file is empty");
  const auto record = nrbf::read(bytes, error);
  if (!record) return cannotRead(path, error);
  if (record->className != variant_.recordClass) {
    eng::log().info(std::string("Attempted to load data for ") + variant_.game + " game. File load cancelled.");
    return;
  }
  const std::int32_t* round = record->member(kRoundMember);
  if (!round) return cannotRead(path, std::string("the record has no member ") + kRoundMember);
  score_ = *round;
}

void ScorePersistence::Save(int score) {
  if (score_ >= score) return;
  eng::log().info("Saving Data");
  const std::filesystem::path path = filePath();
  if (path.empty()) {
    eng::log().error("The best score " + std::to_string(score) + " is not kept: the game has no data folder");
    return;
  }
  std::string error;
  if (!eng::writeFileAtomically(path, scoreRecordBytes(variant_, score), error)) {
    eng::log().error("The best score cannot be saved: " + error);
    return;
  }
  // The file holds this score now; a lower one saved before the next load must not replace it.
  score_ = score;
}

}  // namespace jumper
