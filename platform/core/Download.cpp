/*
 * Hands a block of bytes to the person playing as a file. The browser build wraps them in a Blob
 * and clicks a hidden link to it; other builds report an error instead.
 */
#include "platform/core/Download.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, mimicatOfferDownload, (const char* name, const char* data, int size, const char* mime), {
  try {
    // The slice copies the bytes out of the program's memory, so the download doesn't depend on
    // the caller's buffer.
    const bytes = HEAPU8.slice(data, data + size);
    const url = URL.createObjectURL(new Blob([bytes], {type: UTF8ToString(mime)}));
    const a = document.createElement('a');
    a.href = url;
    a.download = UTF8ToString(name);
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // Revoked a minute later because the click merely starts the download, which may still need
    // the URL.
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
  if (mimicatOfferDownload(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), mime.c_str())) return true;
  error = name + ": the page refused the download";
  return false;
#else
  (void)bytes;
  (void)mime;
  error = name + ": downloads are for the browser build";
  return false;
#endif
}

}  // namespace eng
