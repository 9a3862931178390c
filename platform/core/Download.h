// Handing a file the game made to the person playing: in the browser, as a download.
#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Whether this build hands files over as downloads (the browser's) rather than keeping them
/// in a folder.
bool downloadsFiles();
/// Offers `bytes` to the browser as a download called `name` of type `mime`. False (with the
/// reason in `error`) where there is no browser or the page refused.
bool offerDownload(const std::string& name, std::string_view bytes, const std::string& mime, std::string& error);
/// Offers a file the page itself made and keeps (the Blob Module.mimicatBlobs[key]) as a
/// download called `name`; false (with the reason in `error`) where there is none.
bool offerPageDownload(const std::string& key, const std::string& name, std::string& error);

}  // namespace eng
