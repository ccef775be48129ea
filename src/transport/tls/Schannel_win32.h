#pragma once

// The declarations of SSPI (security.h), Schannel (schannel.h, with SCH_CREDENTIALS, which
// needs subauth.h's UNICODE_STRING) and crypt32, each block after the ones it needs.
#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#ifndef SCHANNEL_USE_BLACKLISTS
#define SCHANNEL_USE_BLACKLISTS
#endif

#include <windows.h>

#include <wincrypt.h>

#include <security.h>
#include <subauth.h>

#include <schannel.h>
