// libcurl, loaded at run time: only a session that plays against a board
// pays for it, and for the two dozen libraries it brings, at start. The
// header gives the types and constants; the functions come from here.
#pragma once

#include <curl/curl.h>

#include <string>

namespace qwel::board {

struct CurlLibrary {
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_multi_init) multiInit;
  decltype(&curl_multi_cleanup) multiCleanup;
  decltype(&curl_multi_add_handle) multiAddHandle;
  decltype(&curl_multi_remove_handle) multiRemoveHandle;
  decltype(&curl_multi_perform) multiPerform;
  decltype(&curl_multi_info_read) multiInfoRead;
  decltype(&curl_multi_poll) multiPoll;

  // The library by its file name or path, loaded and set up once for the
  // process and kept to its end; nothing when it cannot be, and why says
  // what failed.
  static const CurlLibrary* load(const std::string& name, std::string& why);
};

}  // namespace qwel::board
