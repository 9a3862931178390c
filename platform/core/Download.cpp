/*
 * Passes a file to the browser by clicking a hidden link to a blob URL, and compiles to refusals
 * with a reason everywhere else. Both offers go through one script function: offerDownload sends
 * bytes from program memory, offerPageDownload sends the key of a blob the page holds. Success
 * means the click was made, not that the file was saved.
 */
#include "platform/core/Download.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
// clang-format off
// The bytes given, or with a key the blob the page keeps as Module.mimicatBlobs[key].
EM_JS(int, mimicatOfferDownload, (const char* name, const char* data, int size, const char* mime, const char* key), {
  try {
    const kept = UTF8ToString(key);
    // slice copies the bytes out of the program's memory, so the blob stays good after the caller
    // frees them.
    const blob = kept ? (Module.mimicatBlobs || {})[kept]
                      : new Blob([HEAPU8.slice(data, data + size)], {type: UTF8ToString(mime)});
    if (!blob) return 0;
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = UTF8ToString(name);
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The download may still need the URL when click returns, so it is released a minute later.
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on
#endif

bool downloadsFiles() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return false;
#endif
}

bool offerDownload(const std::string& name, std::string_view bytes, const std::string& mime, std::string& error) {
#ifdef __EMSCRIPTEN__
  if (mimicatOfferDownload(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), mime.c_str(), "")) return true;
  error = name + ": the page refused the download";
  return false;
#else
  (void)bytes;
  (void)mime;
  error = name + ": downloads are for the browser build";
  return false;
#endif
}

bool offerPageDownload(const std::string& key, const std::string& name, std::string& error) {
#ifdef __EMSCRIPTEN__
  if (mimicatOfferDownload(name.c_str(), nullptr, 0, "", key.c_str())) return true;
  error = name + ": the page refused the download";
#else
  (void)key;
  error = name + ": downloads are for the browser build";
#endif
  return false;
}

}  // namespace eng
