// The vertical jumper's level classes (the namespace is spelled so): the level climbs.
#pragma once

#include "jumper/Level.h"

namespace Hoplark::Verical {
using TilePrefab = jumper::TilePrefab;
using LevelLoader = jumper::LevelLoader<jumper::VerticalLevel>;
using LevelChunk = jumper::LevelChunk<jumper::VerticalLevel>;
using LevelBuilder = jumper::LevelBuilder<jumper::VerticalLevel>;
using LevelChunkManager = jumper::LevelChunkManager<jumper::VerticalLevel>;
using LevelChuckPreBuild = jumper::LevelChuckPreBuild<jumper::VerticalLevel>;
}  // namespace Hoplark::Verical
