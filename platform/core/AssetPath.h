// Asset names from scenes and asset files ("cat/happy.svg") turned into paths inside their
// folder. A name that is absolute, climbs out with "..", or leads out through a link is refused,
// so a scene can only ever open the game's own assets.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

struct ReadContext;

/// Why `name` cannot name a file inside its folder, judged from the text alone ("" if it can).
std::string assetNameProblem(const std::string& name);

/// The path of `name` inside `folder`; empty, with `why` set, when the name is refused (as
/// assetNameProblem says, or because a link on the way leads out of the folder).
std::filesystem::path assetPath(const std::filesystem::path& folder, const std::string& name, std::string& why);

/// The current engine's asset folder `kind` ("sprites", "sounds", "animators").
std::filesystem::path assetFolder(const std::string& kind);

/// At scene load: fails `ctx`, naming `field`, when `name` is set and is refused in the asset
/// folder `kind`.
void checkAssetField(const ReadContext& ctx, const std::string& field, const std::string& kind,
                     const std::string& name);

}  // namespace eng
