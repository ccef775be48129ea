#pragma once

#include "transport/tls/SchannelApi_win32.h"

#include <memory>

// Owners of crypt32's handles, each released by its own function on every way out (through
// SchannelApi: made only after LoadSchannelApi succeeded).
struct TCertStoreCloser {
  void operator()(void* store) const { SchannelApi().CertCloseStore(store, 0); }
};
using TCertStore = std::unique_ptr<void, TCertStoreCloser>;

struct TCertContextFreer {
  void operator()(const CERT_CONTEXT* context) const {
    SchannelApi().CertFreeCertificateContext(context);
  }
};
using TCertContext = std::unique_ptr<const CERT_CONTEXT, TCertContextFreer>;

struct TCertChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const {
    SchannelApi().CertFreeCertificateChain(chain);
  }
};
using TCertChain = std::unique_ptr<const CERT_CHAIN_CONTEXT, TCertChainFreer>;

struct TChainEngineFreer {
  void operator()(void* engine) const {
    SchannelApi().CertFreeCertificateChainEngine(static_cast<HCERTCHAINENGINE>(engine));
  }
};
using TChainEngine = std::unique_ptr<void, TChainEngineFreer>;

// What CryptDecodeObjectEx allocated (CRYPT_DECODE_ALLOC_FLAG).
struct TLocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
template <typename TData>
using TLocalMemory = std::unique_ptr<TData, TLocalFreer>;
