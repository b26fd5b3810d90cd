#pragma once

#include <curl/curl.h>

#include <memory>

// What every user of libcurl in the program shares: one global initialisation for the
// whole process (curl_global_init is not safe to run twice at the same time) and owning
// pointers for easy handles.
void InitCurlOnce();

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
