// The horizontal jumper's level classes: the level runs to the right.
#pragma once

#include "jumper/Level.h"

namespace Hoplark::Horizontal {
using TilePrefab = jumper::TilePrefab;
using LevelLoader = jumper::LevelLoader<jumper::HorizontalLevel>;
using LevelChunk = jumper::LevelChunk<jumper::HorizontalLevel>;
using LevelBuilder = jumper::LevelBuilder<jumper::HorizontalLevel>;
using LevelChunkManager = jumper::LevelChunkManager<jumper::HorizontalLevel>;
using LevelChuckPreBuild = jumper::LevelChuckPreBuild<jumper::HorizontalLevel>;
}  // namespace Hoplark::Horizontal
