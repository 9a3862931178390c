// Reading what comes from outside: whole files of a known kind, JSON with comments, and short
// quotes of JSON values for error lines. Every loader goes through here, so a device, a folder
// or a huge file named where a scene or sound belongs is refused, not read until memory runs out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

using Json = nlohmann::ordered_json;

/// What a file holds; each kind has the largest size it may have.
enum class FileKind { Scene, Template, Animator, Mixer, Sprite, Clip, MicWav, Script, Score, Chunk, Catalog };

/// The largest file of `kind` that is read, in bytes.
std::uintmax_t sizeLimit(FileKind kind);

/// Reads the whole of a regular file no larger than its kind allows. On failure `out` is empty
/// and `error` is "PATH: why" (cannot read the file, is not a regular file, is larger than N bytes).
bool readFile(const std::filesystem::path& path, FileKind kind, std::string& out, std::string& error);

/// Lists and objects nested deeper than this are refused: every game file is far shallower, and
/// code that walks a value (writing it, copying it) recurses once per level.
inline constexpr int kMaxJsonDepth = 64;

/// Parses JSON that may hold comments. On failure `error` names the file, and the line where
/// nesting goes too deep, or the parser's own account of the syntax error.
bool parseJson(std::string_view text, const std::string& file, Json& out, std::string& error);

/// readFile, then parseJson.
bool loadJsonFile(const std::filesystem::path& path, FileKind kind, Json& out, std::string& error);

/// `j` as JSON text (compact, or indented by `indent`). Strings come from outside (file names,
/// stored keys, log lines quoting a file), so a byte that is not UTF-8 in a string or a key is
/// written as U+FFFD instead of stopping the write. Every JSON the game writes goes through here.
std::string jsonText(const Json& j, int indent = -1);

/// A JSON value written compactly, as dump() would, but cut short after a few dozen characters
/// (with "..."), so an error line quotes the value without copying all of it.
std::string jsonExcerpt(const Json& j);

}  // namespace eng
