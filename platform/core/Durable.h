// Files the game has finished writing reach lasting storage. On a desktop the file system is
// the disk and this does nothing; in the browser the data folder lives in memory and is copied
// to the page's IndexedDB, so a closed tab keeps what was stored.
#pragma once

namespace eng {

/// Called after each completed write of stored data (a settings commit, a replaced file).
/// Returns at once; in the browser the copy runs in the background, and writes made while one
/// runs are copied by the next.
void persistWrites();

}  // namespace eng
